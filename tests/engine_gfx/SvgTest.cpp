#include "engine/gfx/Svg.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;
using engine::gfx::Pixels;
using engine::gfx::renderSvgData;
using engine::gfx::renderSvgFile;

namespace {

uint32_t at(const Pixels& p, int x, int y) { return p.argb[static_cast<size_t>(y * p.width + x)]; }
int alpha(uint32_t c) { return int(c >> 24); }
int red(uint32_t c) { return int((c >> 16) & 0xff); }
int green(uint32_t c) { return int((c >> 8) & 0xff); }
int blue(uint32_t c) { return int(c & 0xff); }

// Left half opaque red, right half a colour at half alpha.
constexpr const char* kTwoHalves = R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="2" viewBox="0 0 4 2">
  <rect x="0" y="0" width="2" height="2" fill="#ff0000"/>
  <rect x="2" y="0" width="2" height="2" fill="#c86432" fill-opacity="0.5"/>
</svg>)";

using engine::testing::TempDir;

} // namespace

TEST(RenderSvg, OpaqueAndHalfAlphaPixelsComeOutStraight) {
    const Pixels p = renderSvgData(kTwoHalves, 4, 2);
    ASSERT_EQ(p.width, 4);
    ASSERT_EQ(p.height, 2);
    ASSERT_EQ(p.argb.size(), 8u);
    for (int y = 0; y < 2; ++y) {
        EXPECT_EQ(at(p, 0, y), 0xffff0000u);
        EXPECT_EQ(at(p, 1, y), 0xffff0000u);
        for (int x = 2; x < 4; ++x) {
            const uint32_t c = at(p, x, y);
            // Premultiplied this would read about (100, 50, 25); straight it
            // is the colour as written.
            EXPECT_NEAR(alpha(c), 128, 1);
            EXPECT_NEAR(red(c), 0xc8, 2);
            EXPECT_NEAR(green(c), 0x64, 2);
            EXPECT_NEAR(blue(c), 0x32, 2);
        }
    }
}

TEST(RenderSvg, ScalesUniformlyAndCentresInTheRequestedSize) {
    // Drawn at 4x the document size: every source pixel becomes a 4x4 block.
    const Pixels big = renderSvgData(kTwoHalves, 16, 8);
    EXPECT_EQ(at(big, 7, 7), 0xffff0000u);
    EXPECT_NEAR(alpha(at(big, 8, 0)), 128, 1);

    // A 2:1 document in a square canvas keeps its aspect: transparent bands
    // above and below, the picture in the middle rows.
    const Pixels square = renderSvgData(kTwoHalves, 8, 8);
    EXPECT_EQ(alpha(at(square, 0, 0)), 0);
    EXPECT_EQ(alpha(at(square, 0, 7)), 0);
    EXPECT_EQ(at(square, 0, 3), 0xffff0000u);
    EXPECT_EQ(at(square, 3, 4), 0xffff0000u);
    EXPECT_NEAR(alpha(at(square, 6, 4)), 128, 1);
}

TEST(RenderSvg, MissingSideComesFromTheDocumentAspect) {
    struct Case { int w, h, expectW, expectH; };
    for (const Case c : {Case{8, 0, 8, 4}, Case{0, 10, 20, 10}, Case{0, 0, 4, 2}}) {
        const Pixels p = renderSvgData(kTwoHalves, c.w, c.h);
        EXPECT_EQ(p.width, c.expectW) << c.w << "x" << c.h;
        EXPECT_EQ(p.height, c.expectH) << c.w << "x" << c.h;
        EXPECT_EQ(p.argb.size(), static_cast<size_t>(c.expectW * c.expectH));
    }
    // Only a viewBox: the viewBox gives the aspect.
    const Pixels vb = renderSvgData(
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 30 10"><rect width="30" height="10"/></svg>)", 9, 0);
    EXPECT_EQ(vb.height, 3);
    EXPECT_EQ(at(vb, 8, 2), 0xff000000u);
}

TEST(RenderSvg, FileRendersLikeData) {
    TempDir dir("gfx");
    const fs::path f = dir.write("halves.svg", kTwoHalves);
    EXPECT_EQ(renderSvgFile(f, 4, 2).argb, renderSvgData(kTwoHalves, 4, 2).argb);
}

TEST(RenderSvg, ErrorsNameTheFileAndLibrsvgsReason) {
    TempDir dir("gfx");
    const fs::path missing = dir.path() / "nope.svg";
    const fs::path broken = dir.write("broken.svg", "<svg xmlns='http://www.w3.org/2000/svg'><rect");
    for (const fs::path& f : {missing, broken}) {
        try {
            renderSvgFile(f, 8, 8);
            ADD_FAILURE() << "no error for " << f;
        } catch (const std::runtime_error& e) {
            const std::string msg = e.what();
            EXPECT_NE(msg.find(f.string()), std::string::npos) << msg;
            // Something after the name: librsvg's own explanation.
            EXPECT_GT(msg.size(), msg.find(f.string()) + f.string().size() + 2) << msg;
        }
    }
    EXPECT_THROW(renderSvgData("", 8, 8), std::runtime_error);
    EXPECT_THROW(renderSvgData("not svg at all", 8, 8), std::runtime_error);
    EXPECT_THROW(renderSvgData(kTwoHalves, 100000, 8), std::runtime_error);
    // No size anywhere in the document and none asked for.
    EXPECT_THROW(renderSvgData(R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="3" height="3"/></svg>)", 0, 0),
                 std::runtime_error);
}
