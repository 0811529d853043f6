// Headless drawing: a screenshot's pixels show the layout's colours where
// they belong, with fills, canvas-group alpha, masks, rotation, SVG artwork
// (also rasterised in the background) and text.

#include "Fixtures.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/render/DrawCommands.h"
#include "engine/scene/render/Renderer.h"
#include "engine/scene/render/SoftwareQuads.h"
#include "engine/scene/render/Sprite.h"
#include "engine/scene/render/TintedTextures.h"
#include "engine/scene/ui/Image.h"
#include "engine/scene/ui/Text.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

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

namespace {

// Artwork whose file is a pipe: each raster of it waits until the test
// feeds the pipe its markup, so a test decides when a background raster ends.
class PipedArt {
public:
    PipedArt(const std::filesystem::path& file, std::string svg) : _file(file), _svg(std::move(svg)) {
        std::ofstream(file) << _svg;  // real markup for loading the sprite
    }
    void becomePipe() {
        std::filesystem::remove(_file);
        if (::mkfifo(_file.c_str(), 0600) != 0) throw std::runtime_error(std::strerror(errno));
    }
    // Waits for the raster to open the pipe, then gives it the markup.
    void feed() {
        int fd = -1;
        engine::testing::waitUntil("a raster reading " + _file.string(), [&] {
            fd = ::open(_file.c_str(), O_WRONLY | O_NONBLOCK);
            return fd >= 0;
        });
        EXPECT_EQ(::write(fd, _svg.data(), _svg.size()), static_cast<ssize_t>(_svg.size()));
        ::close(fd);
    }

private:
    std::filesystem::path _file;
    std::string _svg;
};

Image& addDot(scene_test::Driver& d, const std::filesystem::path& file) {
    d.world().loadScene(scene_test::layout("scene_a"));
    GameObject* o = d.world().find("SceneA")->createChild("Dot");
    o->rect().setAnchor({0, 0});
    o->rect().pivot = {0, 0};
    o->rect().sizeDelta = {400, 400};
    auto& im = o->addComponent<Image>();
    im.setSprite(Sprite::load(file.string()));
    return im;
}

// What the last frame drew (not a screenshot, which waits for every raster).
std::vector<uint32_t> drawn(scene_test::Driver& d) {
    SDL_Surface* s = d.engine().renderer().readPixels();
    std::vector<uint32_t> px;
    for (int y = 0; y < s->h; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const char*>(s->pixels) + y * s->pitch);
        px.insert(px.end(), row, row + s->w);
    }
    SDL_FreeSurface(s);
    return px;
}

} // namespace

// Frames go on while artwork is rasterised on a background job; the frame
// after it is done shows exactly what a renderer that waits shows; a new size
// is drawn from the size held until its own raster is ready.
TEST(Render, BackgroundRastersHoldNoFrameAndDrawTheSamePixels) {
    std::ifstream in(scene_test::fixture("art/dot.svg"));
    std::stringstream svg;
    svg << in.rdbuf();
    engine::testing::TempDir dir("raster");
    scene_test::Driver::Options o;
    o.renderEveryFrame = true;

    scene_test::Driver waits(o);
    std::ofstream(dir / "same.svg") << svg.str();
    addDot(waits, dir / "same.svg");
    waits.frame();
    const std::vector<uint32_t> want = drawn(waits);
    const size_t centre = 100 * 540 + 100;  // the dot's middle: 400 units are 200 pixels
    ASSERT_EQ(want[centre], 0xff00ff00u) << "the dot, drawn by a renderer that waits";

    scene_test::Driver d(o);
    d.engine().renderer().setBackgroundRasters(true);
    PipedArt art(dir / "dot.svg", svg.str());
    Image& dot = addDot(d, dir / "dot.svg");
    art.becomePipe();
    d.frame(3);
    EXPECT_EQ(d.engine().renderer().pendingRasters(), 1u);
    EXPECT_NE(drawn(d)[centre], 0xff00ff00u) << "no dot while its raster waits";
    art.feed();
    d.waitUntil("the dot's raster", [&] { return d.engine().renderer().pendingRasters() == 0; });
    EXPECT_TRUE(drawn(d) == want) << "the same pixels as a renderer that waits";

    dot.rectTransform().sizeDelta = {200, 200};  // half: a new raster at once
    d.frame();
    EXPECT_EQ(d.engine().renderer().pendingRasters(), 1u);
    EXPECT_EQ(drawn(d)[50 * 540 + 50], 0xff00ff00u) << "the new size drawn from the held raster";
    art.feed();
    d.waitUntil("the new size's raster", [&] { return d.engine().renderer().pendingRasters() == 0; });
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

// Triangles as wide as a 4K screen, textured with a large texture: the
// software renderer's 32-bit filler overflowed on them and read far outside
// the texture, and in one long list it took pairs of the cut triangles for
// rectangles and dropped some. Cut down before they reach the filler, or
// drawn by the game's own quad mapper, they draw the texture where they
// cover: its left half green, its right half blue.
TEST(Render, LargeTexturedTrianglesDrawTheirTextureOnA4KTarget) {
    constexpr int kW = 3840, kH = 2160;
    constexpr Uint32 kGreen = 0x20C040u, kBlue = 0x2040C0u;
    SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_NE(target, nullptr) << SDL_GetError();
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
    ASSERT_NE(r, nullptr) << SDL_GetError();
    SoftwareQuads mapper;
    for (auto [size, quads] : {std::pair{256, false}, {2048, false}, {4096, false}, {4096, true}}) {
        SCOPED_TRACE("texture " + std::to_string(size) + " px" + (quads ? ", quad mapper" : ", triangles"));
        SDL_Texture* tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, size, size);
        ASSERT_NE(tex, nullptr) << SDL_GetError();
        std::vector<Uint32> texels(static_cast<size_t>(size) * static_cast<size_t>(size));
        for (size_t i = 0; i < texels.size(); ++i)
            texels[i] = 0xFF000000u | (static_cast<int>(i % static_cast<size_t>(size)) < size / 2 ? kGreen : kBlue);
        SDL_UpdateTexture(tex, nullptr, texels.data(), size * 4);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderClear(r);
        const SDL_Color white{255, 255, 255, 255};
        const SDL_Vertex quad[4] = {{{0, 0}, white, {0, 0}}, {{kW, 0}, white, {1, 0}},
                                    {{kW, kH}, white, {1, 1}}, {{0, kH}, white, {0, 1}}};
        const int idx[6] = {0, 1, 2, 0, 2, 3};
        engine::DrawCommands cmds;
        cmds.geometry(tex, 1 + static_cast<uint64_t>(size), quad, 4, idx, 6);
        cmds.replay(r, 0, cmds.size(), quads ? &mapper : nullptr);
        SDL_RenderPresent(r);
        int wrong = 0;
        const auto* px = static_cast<const Uint32*>(target->pixels);
        const size_t stride = static_cast<size_t>(target->pitch) / 4;
        for (int y = 1; y < kH; y += 37)
            for (int x = 1; x < kW; x += 41) {
                if (std::abs(x - kW / 2) < 8) continue;  // the halves' seam
                const Uint32 want = x < kW / 2 ? kGreen : kBlue;
                if ((px[static_cast<size_t>(y) * stride + static_cast<size_t>(x)] & 0xFFFFFFu) != want) ++wrong;
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(mapper.copiesHeld(), quads ? 1u : 0u);
        SDL_DestroyTexture(tex);
    }
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(target);
}

// A picture turned, scaled and tinted, half transparent, over a striped
// background, partly off the target and partly clipped away: the quad
// mapper draws what SDL's triangle filler draws. Only pixels on the
// picture's edges and on its colour blocks' seams may differ (which pixel
// centre falls on which side of an edge), and no pixel by more than the
// blend's rounding elsewhere.
TEST(Render, TurnedPicturesThroughTheQuadMapperMatchTheTriangleFiller) {
    constexpr int kW = 320, kH = 240;
    const Uint32 blocks[4] = {0xFFE03020u, 0x80209040u, 0xFF2040D0u, 0x00FFFFFFu};  // one fully transparent
    struct Case {
        const char* name;
        float degrees, scale, cx, cy;
        SDL_Color tint;
        bool clipped;
    };
    const Case cases[] = {
        {"tilted a little", 1.2f, 1.0f, 160, 120, {255, 255, 255, 255}, false},
        {"turned and tinted", 37.f, 1.7f, 150, 110, {255, 217, 138, 115}, false},
        {"upside down, half off the target", 180.f, 1.3f, 300, 40, {255, 255, 255, 255}, false},
        {"clipped", -63.f, 2.2f, 160, 120, {200, 120, 60, 200}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SDL_Surface* want = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
        SDL_Surface* got = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
        ASSERT_TRUE(want && got);
        long long edges = 0, inside = 0;
        for (SDL_Surface* target : {want, got}) {
            SDL_Renderer* r = SDL_CreateSoftwareRenderer(target);
            ASSERT_NE(r, nullptr) << SDL_GetError();
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
            for (int x = 0; x < kW; x += 8) {
                SDL_SetRenderDrawColor(r, static_cast<Uint8>(x), 40, static_cast<Uint8>(255 - x / 2), 255);
                SDL_Rect stripe{x, 0, 8, kH};
                SDL_RenderFillRect(r, &stripe);
            }
            constexpr int kT = 64;
            std::vector<Uint32> texels;
            for (int y = 0; y < kT; ++y)
                for (int x = 0; x < kT; ++x) texels.push_back(blocks[(y >= kT / 2) * 2 + (x >= kT / 2)]);
            SDL_Texture* tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, kT, kT);
            ASSERT_NE(tex, nullptr) << SDL_GetError();
            SDL_UpdateTexture(tex, nullptr, texels.data(), kT * 4);
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            const float a = c.degrees * 3.14159265f / 180.f, h = kT * c.scale / 2;
            const float cs = std::cos(a) * h, sn = std::sin(a) * h;
            auto corner = [&](float x, float y, float u, float v) {
                return SDL_Vertex{{c.cx + x * cs - y * sn, c.cy + x * sn + y * cs}, c.tint, {u, v}};
            };
            const SDL_Vertex quad[4] = {corner(-1, -1, 0, 0), corner(1, -1, 1, 0), corner(1, 1, 1, 1),
                                        corner(-1, 1, 0, 1)};
            const int idx[6] = {0, 1, 2, 0, 2, 3};
            engine::DrawCommands cmds;
            const SDL_Rect clip{120, 70, 90, 110};
            cmds.setClip(c.clipped ? &clip : nullptr);
            cmds.geometry(tex, 7, quad, 4, idx, 6);
            SoftwareQuads mapper;
            cmds.replay(r, 0, cmds.size(), target == got ? &mapper : nullptr);
            SDL_RenderPresent(r);
            if (target == got) {
                EXPECT_EQ(mapper.copiesHeld(), 1u) << "drawn by the mapper";
            }
            SDL_DestroyTexture(tex);
            SDL_DestroyRenderer(r);
        }
        // Compared away from the edges (inside) and on them; the edges are
        // the picture's outline and its blocks' seams, a pixel each side.
        int farOff = 0, offOnEdges = 0;
        const auto* w = static_cast<const Uint32*>(want->pixels);
        const auto* g = static_cast<const Uint32*>(got->pixels);
        const float a = c.degrees * 3.14159265f / 180.f, half = 32 * c.scale;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const Uint32 pw = w[y * want->pitch / 4 + x], pg = g[y * got->pitch / 4 + x];
                int diff = 0;
                for (int sh : {0, 8, 16}) diff = std::max(diff, std::abs(int((pw >> sh) & 0xFF) - int((pg >> sh) & 0xFF)));
                // The pixel centre in the picture's own axes, in picture pixels.
                const float dx = static_cast<float>(x) + 0.5f - c.cx, dy = static_cast<float>(y) + 0.5f - c.cy;
                const float lx = dx * std::cos(a) + dy * std::sin(a), ly = -dx * std::sin(a) + dy * std::cos(a);
                const float margin = 1.5f;
                const bool onEdge = std::fabs(std::fabs(lx) - half) < margin || std::fabs(std::fabs(ly) - half) < margin ||
                                    (std::fabs(lx) < margin + c.scale && std::fabs(ly) < half + margin) ||
                                    (std::fabs(ly) < margin + c.scale && std::fabs(lx) < half + margin);
                (onEdge ? edges : inside) += 1;
                if (diff > 2 && !onEdge) ++farOff;
                if (diff > 2 && onEdge) ++offOnEdges;
            }
        EXPECT_EQ(farOff, 0) << "pixels away from the edges that differ by more than rounding";
        EXPECT_LT(offOnEdges, edges / 4) << "edge pixels that differ";
        SDL_FreeSurface(want);
        SDL_FreeSurface(got);
    }
}

// A picture drawn in one tint frame after frame is drawn from a tinted copy
// from its second frame on, with the pixels the blitter's own tinting gives
// (to the blends' rounding); a tint that changes every frame (a fade) never gets a
// copy; copies no frame asks for are released after a while.
TEST(Render, SteadyTintsDrawFromTintedCopiesWithTheBlittersPixels) {
    constexpr int kW = 96, kH = 64;
    SDL_Surface* want = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_Surface* got = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
    ASSERT_TRUE(want && got);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(want);
    SDL_Renderer* r2 = SDL_CreateSoftwareRenderer(got);
    ASSERT_TRUE(r && r2) << SDL_GetError();
    auto texture = [](SDL_Renderer* on) {
        std::vector<Uint32> texels;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 48; ++x)
                texels.push_back((static_cast<Uint32>(x * 5 + y) << 24) | (static_cast<Uint32>(x * 5) << 16) |
                                 (static_cast<Uint32>(255 - y * 7) << 8) | 0x40u);
        SDL_Texture* t = SDL_CreateTexture(on, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, 48, 32);
        SDL_UpdateTexture(t, nullptr, texels.data(), 48 * 4);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        return t;
    };
    SDL_Texture* a = texture(r);
    SDL_Texture* b = texture(r2);
    const SDL_Color tint{255, 160, 40, 200};
    TintedTextures tinted;
    EXPECT_EQ(tinted.find(r2, b, 5, tint), nullptr) << "not on its first frame";
    EXPECT_EQ(tinted.find(r2, b, 5, tint), nullptr) << "nor asked for again in the same frame";
    tinted.endFrame();
    SDL_Texture* copy = tinted.find(r2, b, 5, tint);
    ASSERT_NE(copy, nullptr) << "the second frame running draws from a copy";
    EXPECT_EQ(tinted.find(r2, b, 5, tint), copy);
    EXPECT_EQ(tinted.find(r2, b, 5, SDL_Color{255, 255, 255, 255}), nullptr) << "no tint, no copy";

    const SDL_Rect dst{20, 10, 48, 32}, scaled{4, 2, 90, 60};
    for (const SDL_Rect& d : {dst, scaled}) {
        for (auto [ren, surf] : {std::pair{r, want}, std::pair{r2, got}}) {
            SDL_SetRenderDrawColor(ren, 30, 90, 150, 255);
            SDL_RenderClear(ren);
        }
        SDL_SetTextureColorMod(a, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(a, tint.a);
        SDL_RenderCopy(r, a, nullptr, &d);
        SDL_RenderCopy(r2, copy, nullptr, &d);
        SDL_RenderPresent(r);
        SDL_RenderPresent(r2);
        int worst = 0;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const Uint32 pw = static_cast<const Uint32*>(want->pixels)[y * want->pitch / 4 + x];
                const Uint32 pg = static_cast<const Uint32*>(got->pixels)[y * got->pitch / 4 + x];
                for (int sh : {0, 8, 16}) {
                    const int diff = std::abs(int((pw >> sh) & 0xFF) - int((pg >> sh) & 0xFF));
                    worst = std::max(worst, diff);
                }
            }
        // The fast blend rounds its own way: at most 3 in 255 apart.
        EXPECT_LE(worst, 3) << (d.w == 48 ? "as large" : "scaled");
    }

    // A fade: a new alpha every frame never gets a copy.
    for (Uint8 alpha = 250; alpha > 200; alpha -= 5) {
        EXPECT_EQ(tinted.find(r2, b, 5, SDL_Color{255, 160, 40, alpha}), nullptr);
        tinted.endFrame();
    }
    EXPECT_EQ(tinted.held(), 1u);
    // Asked for no more: released within a few seconds of frames.
    for (int f = 0; f < 200; ++f) tinted.endFrame();
    EXPECT_EQ(tinted.held(), 0u);
    SDL_DestroyTexture(a);
    SDL_DestroyTexture(b);
    SDL_DestroyRenderer(r);
    SDL_DestroyRenderer(r2);
    SDL_FreeSurface(want);
    SDL_FreeSurface(got);
}
