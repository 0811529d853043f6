// Where the layout pass puts things: rect transforms, the canvas scale, the
// safe area, and the layout groups.

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/GridLayoutGroup.h"
#include "engine/scene/ui/LayoutElement.h"
#include "engine/scene/ui/LayoutGroup.h"
#include "engine/scene/ui/RadialLayoutGroup.h"
#include "engine/scene/ui/SafeArea.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// A world whose window is `w`×`h` pixels, with a root canvas.
struct Screen {
    World world;
    GameObject* canvas;
    explicit Screen(float w = 1080, float h = 1920) {
        world.setScreen({w, h}, {0, 0, w, h});
        canvas = world.create("Canvas");
        canvas->addComponent<Canvas>();
    }
    GameObject* child(GameObject* parent, const char* name, Vec2 size) {
        GameObject* o = parent->createChild(name);
        o->rect().sizeDelta = size;
        return o;
    }
    // Window-space bounds, in canvas units.
    Rect box(GameObject* o) {
        Rect r = o->rect().worldBounds();
        float s = canvas->getComponent<Canvas>()->scaleFactor();
        return {r.x / s, r.y / s, r.w / s, r.h / s};
    }
};

void expectRect(const Rect& got, Rect want, const char* what) {
    EXPECT_NEAR(got.x, want.x, 0.01) << what;
    EXPECT_NEAR(got.y, want.y, 0.01) << what;
    EXPECT_NEAR(got.w, want.w, 0.01) << what;
    EXPECT_NEAR(got.h, want.h, 0.01) << what;
}

} // namespace

TEST(Geometry, CanvasScalesTheReferenceLayoutToFitTheWindow) {
    struct Case {
        float w, h, scale, canvasW, canvasH;
    } cases[] = {
        {540, 960, 0.5f, 1080, 1920},       // the default window
        {1080, 1920, 1, 1080, 1920},
        {1000, 1000, 1000.f / 1920, 1920, 1920},  // square: the width gets the extra room
        {400, 1000, 400.f / 1080, 1080, 2700},    // tall and thin: the height does
    };
    for (auto& c : cases) {
        Screen s(c.w, c.h);
        GameObject* centred = s.child(s.canvas, "Centred", {200, 100});
        s.world.updateLayout();
        auto* cv = s.canvas->getComponent<Canvas>();
        EXPECT_NEAR(cv->scaleFactor(), c.scale, 1e-4) << c.w << "x" << c.h;
        EXPECT_NEAR(s.canvas->rect().size().x, c.canvasW, 0.05) << c.w << "x" << c.h;
        EXPECT_NEAR(s.canvas->rect().size().y, c.canvasH, 0.05) << c.w << "x" << c.h;
        Vec2 p = centred->rect().worldPosition();
        EXPECT_NEAR(p.x, c.w / 2, 0.01);
        EXPECT_NEAR(p.y, c.h / 2, 0.01);
    }
}

TEST(Geometry, AnchorsPivotsAndTransforms) {
    Screen s;
    GameObject* panel = s.child(s.canvas, "Panel", {});
    panel->rect().setInsets(40, 100, 60, 200);  // left, top, right, bottom
    GameObject* corner = s.child(panel, "Corner", {100, 50});
    corner->rect().setAnchor({1, 1});
    corner->rect().pivot = {1, 1};
    corner->rect().anchoredPosition = {-10, -20};
    GameObject* half = s.child(panel, "Half", {0, 0});
    half->rect().anchorMin = {0, 0};
    half->rect().anchorMax = {0.5f, 1};
    GameObject* spun = s.child(panel, "Spun", {200, 100});
    spun->rect().rotation = 90;
    spun->rect().scale = {2, 1};
    s.world.updateLayout();

    expectRect(s.box(panel), {40, 100, 980, 1620}, "insets");
    expectRect(s.box(corner), {40 + 980 - 10 - 100, 100 + 1620 - 20 - 50, 100, 50}, "corner anchor and pivot");
    expectRect(s.box(half), {40, 100, 490, 1620}, "half-width stretch");
    // Scaled 2x along its own x, then turned a quarter: 100 wide, 400 tall.
    Rect b = s.box(spun);
    EXPECT_NEAR(b.w, 100, 0.01);
    EXPECT_NEAR(b.h, 400, 0.01);
    EXPECT_NEAR(b.x + b.w / 2, 40 + 490, 0.01);

    // Points go through the inverse transform.
    Vec2 world = spun->rect().localToWorld({50, 0});
    Vec2 back = spun->rect().worldToLocal(world);
    EXPECT_NEAR(back.x, 50, 1e-3);
    EXPECT_NEAR(back.y, 0, 1e-3);
    EXPECT_TRUE(spun->rect().containsWorldPoint(world));
}

TEST(Geometry, SafeAreaFollowsTheWindowInsets) {
    Screen s(540, 960);
    s.world.setScreen({540, 960}, {0, 40, 540, 900});  // 40 px notch on top, 20 px bar below
    GameObject* safe = s.child(s.canvas, "ImageSafeScreen", {});
    safe->addComponent<SafeArea>();
    s.world.updateLayout();
    expectRect(s.box(safe), {0, 80, 1080, 1800}, "safe area");
}

TEST(Geometry, HorizontalAndVerticalLayouts) {
    Screen s;
    GameObject* row = s.child(s.canvas, "Row", {1000, 200});
    auto& h = row->addComponent<HorizontalLayoutGroup>();
    h.spacing = 20;
    h.padding = {10, 10, 10, 10};
    h.childAlignment = {HAlign::Center, VAlign::Middle};
    GameObject* a = s.child(row, "A", {100, 50});
    GameObject* hidden = s.child(row, "Hidden", {300, 50});
    hidden->setActive(false);
    GameObject* b = s.child(row, "B", {200, 100});
    GameObject* free = s.child(row, "Free", {10, 10});
    free->addComponent<LayoutElement>().ignoreLayout = true;
    s.world.updateLayout();
    // Row spans x 40..1040, y 860..1060; the 320-wide block is centred.
    expectRect(s.box(a), {40 + 10 + (980 - 320) / 2.f, 860 + 10 + (180 - 50) / 2.f, 100, 50}, "A");
    expectRect(s.box(b), {40 + 10 + (980 - 320) / 2.f + 120, 860 + 10 + (180 - 100) / 2.f, 200, 100}, "B");
    expectRect(s.box(free), {535, 955, 10, 10}, "ignored child keeps its own place");

    // Shown again, the hidden one takes its place in the row.
    hidden->setActive(true);
    s.world.updateLayout();
    EXPECT_NEAR(s.box(b).x, 40 + 10 + (980 - 640) / 2.f + 100 + 20 + 300 + 20, 0.01);

    // A column that stretches its children across and shares its height.
    GameObject* col = s.child(s.canvas, "Col", {400, 1000});
    auto& v = col->addComponent<VerticalLayoutGroup>();
    v.controlChildWidth = v.controlChildHeight = v.forceExpandHeight = true;
    v.spacing = 10;
    GameObject* c0 = s.child(col, "C0", {50, 50});
    GameObject* c1 = s.child(col, "C1", {50, 150});
    s.world.updateLayout();
    // 1000 - 10 spacing - 200 own = 790 extra, shared equally.
    expectRect(s.box(c0), {340, 460, 400, 50 + 395}, "C0");
    expectRect(s.box(c1), {340, 460 + 445 + 10, 400, 150 + 395}, "C1");
}

TEST(Geometry, GridWithFixedColumnsAndFitting) {
    Screen s;
    GameObject* grid = s.child(s.canvas, "TileMgr", {0, 0});
    auto& g = grid->addComponent<GridLayoutGroup>();
    g.columns = 3;
    g.cellSize = {100, 80};
    g.spacing = {10, 5};
    g.fitWidth = g.fitHeight = true;
    std::vector<GameObject*> tiles;
    for (int i = 0; i < 7; ++i) tiles.push_back(s.child(grid, "Tile", {1, 1}));
    s.world.updateLayout();
    // 3 columns, 3 rows: 320 x 250, centred on the canvas.
    EXPECT_NEAR(grid->rect().size().x, 320, 0.01);
    EXPECT_NEAR(grid->rect().size().y, 250, 0.01);
    float x0 = 540 - 160, y0 = 960 - 125;
    for (int i = 0; i < 7; ++i) {
        int r = i / 3, c = i % 3;
        expectRect(s.box(tiles[static_cast<size_t>(i)]), {x0 + static_cast<float>(c) * 110.f, y0 + static_cast<float>(r) * 85.f, 100, 80}, "tile");
    }
    // Fewer columns than cells of a row: the block is as wide as the cells.
    g.columns = 5;
    s.world.updateLayout();
    EXPECT_NEAR(grid->rect().size().x, 5 * 100 + 4 * 10, 0.01);

    // A fitting column inside a row reports its content size to the row.
    GameObject* row = s.child(s.canvas, "Row", {1000, 300});
    row->addComponent<HorizontalLayoutGroup>();
    GameObject* col = s.child(row, "Col", {1, 1});
    auto& v = col->addComponent<VerticalLayoutGroup>();
    v.fitWidth = v.fitHeight = true;
    s.child(col, "X", {120, 40});
    s.child(col, "Y", {80, 40});
    GameObject* after = s.child(row, "After", {50, 50});
    s.world.updateLayout();
    EXPECT_NEAR(s.box(col).w, 120, 0.01);
    EXPECT_NEAR(s.box(col).h, 80, 0.01);
    EXPECT_NEAR(s.box(after).x, s.box(row).x + 120, 0.01);
}

TEST(Geometry, RadialLayoutSpreadsChildrenAroundTheCentre) {
    Screen s;
    GameObject* wheel = s.child(s.canvas, "Radial", {600, 600});
    auto& r = wheel->addComponent<RadialLayoutGroup>();
    r.radius = 200;
    std::vector<GameObject*> slots;
    for (int i = 0; i < 4; ++i) slots.push_back(s.child(wheel, "Slot", {80, 80}));
    s.world.updateLayout();
    float sc = s.canvas->getComponent<Canvas>()->scaleFactor();
    Vec2 want[4] = {{540, 760}, {740, 960}, {540, 1160}, {340, 960}};  // up, right, down, left
    for (int i = 0; i < 4; ++i) {
        Vec2 p = slots[static_cast<size_t>(i)]->rect().worldPosition() / sc;
        EXPECT_NEAR(p.x, want[i].x, 0.01) << i;
        EXPECT_NEAR(p.y, want[i].y, 0.01) << i;
    }
    // Turned off, it leaves the slots where they are.
    r.setEnabled(false);
    slots[0]->rect().anchoredPosition = {0, 0};
    s.world.updateLayout();
    EXPECT_NEAR(slots[0]->rect().worldPosition().y / sc, 960, 0.01);
}
