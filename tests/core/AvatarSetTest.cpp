// The one avatar set: names and numbers, the older picture names read as the
// same animal, and every avatar has its artwork in the packaged content.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "core/AvatarSet.h"

using Pellix::AvatarSet;

TEST(AvatarSet, PictureNamesReadAsTheirAvatar) {
    const struct {
        const char* picture;
        std::optional<int> number;
    } cases[] = {
        {"avatar_0", 0}, {"avatar_9", 9},
        // The first Tesra ID pictures, by animal: cat, bear, frog, owl, fox, bunny.
        {"avatar-1", 0}, {"avatar-2", 1}, {"avatar-3", 6}, {"avatar-4", 4}, {"avatar-5", 2}, {"avatar-6", 3},
        {"avatar-0", std::nullopt}, {"avatar-7", std::nullopt}, {"avatar_10", std::nullopt},
        {"avatar_", std::nullopt}, {"avatar_a", std::nullopt}, {"../avatar_1", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.picture);
        EXPECT_EQ(AvatarSet::Number(c.picture), c.number);
        EXPECT_EQ(AvatarSet::Canonical(c.picture), c.number ? std::optional(AvatarSet::Name(*c.number)) : std::nullopt);
        EXPECT_EQ(AvatarSet::Art(std::string_view(c.picture)), AvatarSet::Art(c.number.value_or(0)));
    }
    EXPECT_EQ(AvatarSet::Art(-1), "art/avatars/avatar_0.svg");
    EXPECT_EQ(AvatarSet::Art(AvatarSet::COUNT), "art/avatars/avatar_0.svg");
}

TEST(AvatarSet, EveryAvatarHasItsArtworkAndNoOtherAvatarArtIsShipped) {
    const std::filesystem::path assets = std::filesystem::path(TESRA_SOURCE_DIR) / "assets";
    std::set<std::string> expected, shipped;
    for (int n = 0; n < AvatarSet::COUNT; ++n) {
        expected.insert(AvatarSet::Art(n));
        EXPECT_EQ(AvatarSet::Number(AvatarSet::Name(n)), n);
    }
    for (const auto& f : std::filesystem::directory_iterator(assets / "art/avatars"))
        shipped.insert("art/avatars/" + f.path().filename().string());
    EXPECT_EQ(shipped, expected);
}
