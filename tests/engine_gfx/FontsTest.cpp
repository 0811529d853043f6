/*
 * Checks which font file is chosen for the names display and regular. Most checks run against a
 * made-up root folder, filled step by step so that each added file changes the choice. The last
 * test looks at the real system and needs the Comfortaa fonts installed there.
 */
#include "engine/gfx/Fonts.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace fs = std::filesystem;
using engine::gfx::fontPath;
using engine::gfx::fontPathUnder;

namespace {

struct FakeRoot {
    engine::testing::TempDir dir{"fonts"};
    fs::path path = dir.path();
    void add(const std::string& rel) {
        fs::create_directories((path / rel).parent_path());
        // The content is no real font, so the choice can rest only on which files exist.
        std::ofstream(path / rel) << "ttf";
    }
};

// No leading slash: joining an absolute path to the root would replace the root and point at the
// real system.
const std::string kComfortaa = "usr/share/fonts/truetype/comfortaa/";
const std::string kDejaVu = "usr/share/fonts/truetype/dejavu/";

} // namespace

TEST(FontPath, PrefersComfortaaThenFallsBackToDejaVu) {
    FakeRoot root;
    root.add(kDejaVu + "DejaVuSans.ttf");
    // With no bold file present, display makes do with the plain one.
    EXPECT_EQ(fontPathUnder("display", root.path), root.path / (kDejaVu + "DejaVuSans.ttf"));
    EXPECT_EQ(fontPathUnder("regular", root.path), root.path / (kDejaVu + "DejaVuSans.ttf"));

    root.add(kDejaVu + "DejaVuSans-Bold.ttf");
    EXPECT_EQ(fontPathUnder("display", root.path), root.path / (kDejaVu + "DejaVuSans-Bold.ttf"));

    root.add(kComfortaa + "Comfortaa-Bold.ttf");
    root.add(kComfortaa + "Comfortaa-Regular.ttf");
    EXPECT_EQ(fontPathUnder("display", root.path), root.path / (kComfortaa + "Comfortaa-Bold.ttf"));
    EXPECT_EQ(fontPathUnder("regular", root.path), root.path / (kComfortaa + "Comfortaa-Regular.ttf"));
}

TEST(FontPath, NothingInstalledOrUnknownNameThrows) {
    FakeRoot empty;
    EXPECT_THROW(fontPathUnder("display", empty.path), std::runtime_error);
    // Unknown names throw whatever fonts the machine has.
    EXPECT_THROW(fontPath("fancy"), std::runtime_error);
    EXPECT_THROW(fontPath(""), std::runtime_error);
}

TEST(FontPath, SystemFontsOfTheStackAreFound) {
    // fonts-comfortaa and fonts-dejavu-core are part of the game's stack.
    const fs::path display = fontPath("display");
    EXPECT_EQ(display, "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf");
    EXPECT_EQ(fontPath("regular"), "/usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf");
    EXPECT_TRUE(fs::is_regular_file(display));
}
