/*
 * Maps avatar numbers to picture names and back, reading an older name as its current number and
 * falling back to avatar 0 wherever a name or artwork path must be produced.
 */
#include "core/AvatarSet.h"

#include <array>
#include <utility>

namespace Pellix {

namespace {

// The first set of Tesra ID pictures, by the animal each one showed.
constexpr std::array<std::pair<std::string_view, int>, 6> kOlderNames{{
    {"avatar-1", 0},  // cat
    {"avatar-2", 1},  // bear
    {"avatar-3", 6},  // frog
    {"avatar-4", 4},  // owl
    {"avatar-5", 2},  // fox
    {"avatar-6", 3},  // bunny
}};

constexpr std::string_view kPrefix = "avatar_";

} // namespace

std::string AvatarSet::Name(int number) {
    if (number < 0 || number >= COUNT) number = 0;
    return std::string(kPrefix) + std::to_string(number);
}

std::optional<int> AvatarSet::Number(std::string_view picture) {
    for (const auto& [name, number] : kOlderNames)
        if (picture == name) return number;
    // Exactly one character may follow the prefix, which suits a COUNT of at most 10: "avatar_10"
    // is already too long.
    if (picture.size() != kPrefix.size() + 1 || picture.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
    const char digit = picture.back();
    if (digit < '0' || digit >= '0' + COUNT) return std::nullopt;
    return digit - '0';
}

std::optional<std::string> AvatarSet::Canonical(std::string_view picture) {
    // Going through the number does the renaming: "avatar-3" gives 6 and then "avatar_6".
    if (auto n = Number(picture)) return Name(*n);
    return std::nullopt;
}

std::string AvatarSet::Art(int number) { return "art/avatars/" + Name(number) + ".svg"; }

std::string AvatarSet::Art(std::string_view picture) { return Art(Number(picture).value_or(0)); }

} // namespace Pellix
