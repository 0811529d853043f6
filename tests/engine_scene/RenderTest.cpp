// Headless drawing: a screenshot's pixels show the layout's colours where
// they belong, with fills, canvas-group alpha, masks, rotation, SVG artwork
// and text.

#include "Fixtures.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/render/Renderer.h"
#include "engine/scene/render/Sprite.h"
#include "engine/scene/ui/Image.h"
#include "engine/scene/ui/Text.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace engine;

namespace {

void expectColor(Color got, Color want, const char* where) {
    EXPECT_NEAR(got.r, want.r, 0.02) << where;
    EXPECT_NEAR(got.g, want.g, 0.02) << where;
    EXPECT_NEAR(got.b, want.b, 0.02) << where;
}

const Color kBlue{0, 0, 1}, kRed{1, 0, 0}, kGreen{0, 1, 0}, kYellow{1, 1, 0}, kCyan{0, 1, 1}, kMagenta{1, 0, 1};

} // namespace

TEST(Render, ScreenshotShowsTheLayout) {
    scene_test::Driver d;  // 540 x 960: half the reference size
    d.world().loadScene(scene_test::layout("render"));
    d.frame();

    auto png = std::filesystem::temp_directory_path() / ("tesra-render-" + std::to_string(::getpid()) + ".png");
    d.screenshot(png);
    SDL_Surface* shot = IMG_Load(png.string().c_str());
    ASSERT_NE(shot, nullptr) << IMG_GetError();
    EXPECT_EQ(shot->w, 540);
    EXPECT_EQ(shot->h, 960);
    SDL_FreeSurface(shot);
    std::filesystem::remove(png);

    expectColor(d.pixelAt({200, 150}), kRed, "inside the red image");
    expectColor(d.pixelAt({90, 150}), kBlue, "left of it");
    expectColor(d.pixelAt({310, 150}), kBlue, "right of it");
    expectColor(d.pixelAt({540, 660}), kGreen, "the SVG dot's centre");
    expectColor(d.pixelAt({400, 520}), kBlue, "the dot's transparent corner");
    expectColor(d.pixelAt({200, 350}), kYellow, "the filled half");
    expectColor(d.pixelAt({400, 350}), kBlue, "the unfilled half");
    expectColor(d.pixelAt({700, 200}), Color(0.5f, 0.5f, 1), "white at half alpha over blue");
    expectColor(d.pixelAt({250, 600}), kCyan, "inside the mask");
    expectColor(d.pixelAt({350, 600}), kBlue, "clipped by the mask");
    // Turned a quarter: 40 wide and 300 tall around (840, 1260).
    expectColor(d.pixelAt({840, 1140}), kMagenta, "the turned bar");
    expectColor(d.pixelAt({940, 1260}), kBlue, "beside the turned bar");
    // 70% of a clockwise sweep from 12 o'clock: the upper-left part is open,
    // the corners it passed are filled right into their tips.
    expectColor(d.pixelAt({894, 1656}), kYellow, "the timer's top-right corner");
    expectColor(d.pixelAt({894, 1844}), kYellow, "its bottom-right corner");
    expectColor(d.pixelAt({706, 1844}), kYellow, "its bottom-left corner");
    expectColor(d.pixelAt({706, 1656}), kBlue, "its open top-left corner");

    // The label: light glyph pixels, with dark shadow pixels, in its box.
    SDL_Surface* s = d.engine().capture();
    int light = 0, dark = 0;
    for (int y = 1410 / 2; y < 1610 / 2; ++y)
        for (int x = 90 / 2; x < 990 / 2; ++x) {
            uint32_t v = static_cast<uint32_t*>(s->pixels)[y * (s->pitch / 4) + x];
            int r = (v >> 16) & 255, g = (v >> 8) & 255, b = v & 255;
            if (r > 200 && g > 200 && b > 200) ++light;
            if (b < 130) ++dark;
        }
    SDL_FreeSurface(s);
    EXPECT_GT(light, 2000);
    EXPECT_GT(dark, 200);

    // Another window size: the same layout, scaled, text re-rasterised.
    auto& text = d.object("Label").requireComponent<Text>();
    d.engine().setWindowSize(1080, 1920);
    d.frame();
    expectColor(d.pixel(200 + 5, 150), kRed, "red at full size");
    expectColor(d.pixel(95, 150), kBlue, "left of red at full size");
    EXPECT_FLOAT_EQ(text.shownSize(), 150);
}

TEST(Render, TexturesOfDroppedSpritesAreReleased) {
    scene_test::Driver d;
    d.world().loadScene(scene_test::layout("render"));
    SDL_FreeSurface(d.engine().capture());
    size_t before = d.engine().renderer().textureCount();
    EXPECT_GE(before, 2u) << "the dot and the label";
    d.world().loadScene(scene_test::layout("scene_a"));
    d.frame();
    for (int i = 0; i < 60; ++i) SDL_FreeSurface(d.engine().capture());
    EXPECT_EQ(d.engine().renderer().textureCount(), 0u);
}

TEST(Render, NineSliceKeepsCornersAndStretchesTheMiddle) {
    scene_test::Driver d;
    d.world().loadScene(scene_test::layout("scene_a"));
    // 3x3 pixels: red corners, green edges, blue middle.
    const uint32_t R = 0xffff0000, G = 0xff00ff00, B = 0xff0000ff;
    auto sprite = Sprite::fromPixels(3, 3, {R, G, R, G, B, G, R, G, R}, "nine");
    GameObject* panel = d.world().find("SceneA")->createChild("Sliced");
    panel->rect().setAnchor({0, 0});
    panel->rect().pivot = {0, 0};
    panel->rect().sizeDelta = {400, 200};
    auto& im = panel->addComponent<Image>();
    im.setSprite(sprite);
    im.setSlice({1, 1, 1, 1}, 40);  // each border pixel drawn 40 units wide
    d.frame();
    expectColor(d.pixelAt({10, 10}), kRed, "top-left corner");
    expectColor(d.pixelAt({390, 190}), kRed, "bottom-right corner");
    expectColor(d.pixelAt({200, 10}), kGreen, "top edge");
    expectColor(d.pixelAt({10, 100}), kGreen, "left edge");
    expectColor(d.pixelAt({200, 100}), kBlue, "middle");
    expectColor(d.pixelAt({60, 60}), kBlue, "just inside the corner");
}

TEST(Render, TextWrapsAndShrinksToFit) {
    scene_test::Driver d;
    d.world().loadScene(scene_test::layout("scene_a"));
    GameObject* root = d.world().find("SceneA");
    auto make = [&](const char* name, bool wrap, bool fit) {
        GameObject* o = root->createChild(name);
        o->rect().sizeDelta = {400, 300};
        auto& t = o->addComponent<Text>();
        t.setText("Find every word hidden on the board");
        t.setFontSize(60);
        t.setWrap(wrap);
        t.setBestFit(fit, 12);
        return &t;
    };
    Text* wrapped = make("Wrapped", true, false);
    Text* fitted = make("Fitted", false, true);
    Text* both = make("Both", true, true);
    SDL_FreeSurface(d.engine().capture());
    EXPECT_FLOAT_EQ(wrapped->shownSize(), 60) << "wrapping alone keeps the size";
    EXPECT_LT(fitted->shownSize(), 30) << "one line must shrink to fit 400 units";
    EXPECT_GE(fitted->shownSize(), 12);
    EXPECT_GT(both->shownSize(), fitted->shownSize()) << "wrapped lines need less shrinking";
    EXPECT_LE(both->shownSize(), 60);
}
