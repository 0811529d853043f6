// Pictures of the three screens, for looking at: the title screen, a puzzle
// in progress (words found, letters in flight, a drag on the wheel) and the
// results screen. Written to the build's test-artefacts/puzzle/; what each
// picture is meant to show is checked at its pixels.

#include "tests/puzzle/PuzzleFixture.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/ui/Text.h"
#include "puzzle/Tile.h"
#include "tests/support/Artefacts.h"
#include "ui/GoldCounter.h"
#include "ui/ScreenSpace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace puzzletest;

namespace {

// The gold counters are the UI layer's; the pictures show what they would.
void showGold(PuzzleGame& g) {
    std::vector<engine::GameObject*> texts;
    ScreenSpace::FindAll(g.world(), "ButtonShop", "GoldText", texts);
    for (auto* t : texts) t->requireComponent<engine::Text>().setText(GoldCounter::Format(g.getInt("funds.gold")));
}

fs::path shotDir() { return engine::testing::artefactDir("puzzle"); }

using Match = std::function<bool(engine::Color)>;
// The share of the pixels in a square of `half` reference units around `at`
// that match.
double share(PuzzleGame& g, engine::Vec2 at, float half, const Match& match) {
    const engine::Vec2 from = at - engine::Vec2{half, half}, to = at + engine::Vec2{half, half};
    const int all = g.d().countPixels(from, to, [](engine::Color) { return true; });
    return all ? static_cast<double>(g.d().countPixels(from, to, match)) / all : 0.0;
}
double share(PuzzleGame& g, const std::string& path, float half, const Match& match) {
    return share(g, g.d().centerOf(path), half, match);
}
const Match isGreen = [](engine::Color c) { return c.g > c.r + 0.15f && c.g > c.b + 0.1f; };
// The meadow's tiles and the line on the wheel.
const Match isOrange = [](engine::Color c) { return c.r > 0.7f && c.r > c.g + 0.25f && c.r > c.b + 0.35f; };
const Match isDark = [](engine::Color c) { return c.r + c.g + c.b < 1.0f; };
const Match isGem = [](engine::Color c) { return c.b > 0.7f && c.g > 0.6f && c.r < 0.55f; };


} // namespace

TEST(PuzzleScreens, Screenshots) {
    GameOptions o;
    // The last level of the second region: its gift opens on the results.
    o.accountDefaults = {{"funds.gold", 1250}, {"funds.brainpower", 112}, {"progression.level", 19},
                         {"progression.apex", 19}, {"funds.random_tip", 3}, {"funds.target_tip", 1},
                         {"funds.multi_tip", 0}};
    // TESRA_SCREENSHOT_SIZE=1080x1920 for full-size pictures.
    if (const char* size = std::getenv("TESRA_SCREENSHOT_SIZE"))
        if (std::sscanf(size, "%dx%d", &o.width, &o.height) != 2) o.width = 540, o.height = 960;
    PuzzleGame g(o);
    showGold(g);
    g.levels.LoadTitleScreen();
    g.settle(1.0);
    EXPECT_EQ(g.canvasState(), "Title");
    g.d().screenshot(shotDir() / "tesra-title.png");
    EXPECT_GT(share(g, "TitleScreen/ImageSafeScreen/GameLayout/Body/ButtonLayout/PlayButton", 60, isGreen), 0.5)
        << "the green play button";

    g.levels.LoadPuzzle("Campaign");
    g.settle(1.0);
    EXPECT_EQ(g.canvasState(), "Puzzle");
    // Find some words, leave one flying, and hold a drag.
    const auto& words = g.levels.GetLevel("Campaign").words;
    ASSERT_GE(words.size(), 3u);
    g.spell(words[0].Text());
    g.settle(1.0);
    // A bonus word: three of the wheel's letters the dictionary knows and the board has not.
    std::string letters = g.levels.GetLevel("Campaign").letters;
    std::string bonus;
    for (size_t a = 0; a < letters.size() && bonus.empty(); ++a)
        for (size_t b = 0; b < letters.size() && bonus.empty(); ++b)
            for (size_t c = 0; c < letters.size() && bonus.empty(); ++c) {
                if (a == b || b == c || a == c) continue;
                std::string w{letters[a], letters[b], letters[c]};
                bool onBoard = false;
                for (auto& x : words) onBoard = onBoard || x.Text() == w;
                if (!onBoard && g.words.IsValidWord(w)) bonus = w;
            }
    if (!bonus.empty()) {
        g.spell(bonus);
        g.settle(1.0);
    }
    g.spell(words[1].Text());
    g.d().frame(8);
    std::vector<engine::Vec2> pts = g.pathFor(words[2].Text());
    g.d().pointerDown(pts[0]);
    for (size_t i = 1; i + 1 < pts.size(); ++i) g.d().pointerMove(pts[i]);
    engine::Vec2 last = pts.back();
    g.d().pointerMove(pts[pts.size() - 2] + (last - pts[pts.size() - 2]) * 0.5f);
    g.d().screenshot(shotDir() / "tesra-puzzle.png");
    for (Tile* t : g.board().TilesOf(words[0]))
        EXPECT_GT(share(g, g.d().centerOf(t->gameObject()), 25, isOrange), 0.3) << "a found word's tiles are filled";
    int hidden = 0;
    for (Tile* t : g.board().OpenTiles())
        if (t->getState() == Tile::STATE::EMPTY) {
            ++hidden;
            EXPECT_LT(share(g, g.d().centerOf(t->gameObject()), 25, isOrange), 0.1) << "a hidden tile stays blank";
        }
    EXPECT_GT(hidden, 0);
    EXPECT_GT(share(g, (pts[0] + pts[1]) * 0.5f, 8, isOrange), 0.6) << "the line between the first two letters held";
    g.d().pointerUp(last);
    g.settle(1.0);

    for (size_t i = 1; i < words.size(); ++i)
        if (!g.board().IsComplete()) {
            g.spell(words[i].Text());
            g.settle(0.6);
        }
    g.settle(6.0);
    EXPECT_EQ(g.canvasState(), "ResultsDone");
    g.d().screenshot(shotDir() / "tesra-results.png");
    EXPECT_GT(share(g, "PanelResultsArea/Body/ButtonLayout/PlayButtonLayout/PlayButton", 40, isGreen), 0.5) << "the green next-level button";
}

// A dark region's puzzle and the daily puzzle with its gem.
TEST(PuzzleScreens, DarkAndDailyScreenshots) {
    GameOptions o;
    o.accountDefaults = {{"funds.gold", 480}, {"progression.level", 0}, {"funds.random_tip", 2},
                         {"funds.target_tip", 0}, {"funds.multi_tip", 5}};
    PuzzleGame g(o);
    showGold(g);
    int dark = -1;
    for (auto& r : g.levels.Regions("Campaign"))
        if (r->IsDark()) {
            dark = r->firstLevel;
            break;
        }
    ASSERT_GE(dark, 0);
    g.set("progression.level", dark + 2);
    g.set("progression.apex", dark + 2);
    g.levels.LoadPuzzle("Campaign");
    g.settle(1.0);
    const auto& words = g.levels.GetLevel("Campaign").words;
    g.spell(words[0].Text());
    g.settle(1.0);
    g.d().screenshot(shotDir() / "tesra-puzzle-dark.png");
    EXPECT_GT(share(g, engine::Vec2{540, 500}, 500, isDark), 0.6) << "the dark region's night sky";

    g.progression.Daily.OnStart();
    g.levels.LoadPuzzle("Daily");
    g.settle(1.0);
    g.d().screenshot(shotDir() / "tesra-daily.png");
    Tile* gem = nullptr;
    for (Tile* t : g.board().OpenTiles()) if (t->_isBonus) gem = t;
    ASSERT_NE(gem, nullptr);
    EXPECT_GT(share(g, g.d().centerOf(gem->gameObject()), 25, isGem), 0.15) << "the gem on its tile";
}
