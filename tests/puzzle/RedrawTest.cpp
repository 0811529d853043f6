// Drawing only what changed: frames drawn over the kept picture of what
// stayed the same have exactly the pixels of a full repaint, through a drag on
// the wheel, letters flying to the board and tiles filling; a puzzle at rest
// draws nothing.

#include "tests/puzzle/PuzzleFixture.h"

#include "engine/scene/Engine.h"
#include "engine/scene/render/Renderer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace puzzletest;

namespace {

// The first row that differs, or -1.
int firstDifferentRow(SDL_Surface* a, SDL_Surface* b) {
    if (a->w != b->w || a->h != b->h) return 0;
    for (int y = 0; y < a->h; ++y)
        if (std::memcmp(static_cast<char*>(a->pixels) + y * a->pitch, static_cast<char*>(b->pixels) + y * b->pitch,
                        static_cast<size_t>(a->w) * 4) != 0)
            return y;
    return -1;
}

} // namespace

TEST(Redraw, FramesOverTheKeptPictureEqualAFullRepaint) {
    GameOptions o;
    o.renderEveryFrame = true;
    PuzzleGame g(o);
    g.levels.LoadPuzzle("Campaign");
    g.settle();
    engine::Renderer& r = g.d().engine().renderer();
    const unsigned long long drawnBefore = r.drawnFrames();

    int checked = 0, overCache = 0;
    auto check = [&](const std::string& when) {
        SDL_Surface* shown = r.readPixels();
        bool cached = r.cachedCommands() > 0;
        r.repaintInFull();
        SDL_Surface* full = r.readPixels();
        ASSERT_TRUE(shown && full);
        EXPECT_EQ(firstDifferentRow(shown, full), -1) << when << (cached ? " (over the kept picture)" : "");
        SDL_FreeSurface(shown);
        SDL_FreeSurface(full);
        ++checked;
        overCache += cached;
    };

    const std::string word = g.board().GetLevelWords().front().Text();
    std::vector<engine::Vec2> path = g.pathFor(word);
    ASSERT_FALSE(path.empty());
    g.d().pointerDown(path.front());
    check("pointer down on " + word.substr(0, 1));
    for (size_t i = 1; i < path.size(); ++i) {
        engine::Vec2 from = path[i - 1], to = path[i];
        for (int k = 1; k <= 4; ++k) {
            g.d().pointerMove(from + (to - from) * (static_cast<float>(k) / 4));
            check("dragging to letter " + std::to_string(i));
        }
    }
    g.d().pointerUp(path.back());
    check("letting go of " + word);
    for (int f = 0; f < 60; ++f) {
        g.d().frame();
        check(word + "'s letters flying, frame " + std::to_string(f));
    }
    EXPECT_GT(overCache, checked / 2) << "most frames should draw over the kept picture";
    EXPECT_GT(r.drawnFrames(), drawnBefore + 30) << "frames that change are drawn";

    g.settle(3);
    const unsigned long long drawn = r.drawnFrames();
    g.d().frame(30);
    EXPECT_EQ(r.drawnFrames(), drawn) << "a puzzle at rest should not be drawn again";
}
