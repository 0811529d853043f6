// What the player sees, measured on the real screens: the portrait play
// area in a landscape window over a background that covers it, and the
// contrast of the key texts against what is drawn behind them.

#include "tests/puzzle/PuzzleFixture.h"

#include "engine/scene/RectTransform.h"
#include "engine/scene/ui/Contrast.h"
#include "tests/support/TextContrast.h"
#include "engine/scene/ui/Text.h"
#include "engine/scene/anim/ParticleEmitter.h"
#include "engine/scene/ui/CanvasGroup.h"
#include "puzzle/SetBackgroundImage.h"
#include "puzzle/WordPraise.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

using namespace puzzletest;

namespace {

const std::string kPlay = "Puzzle/ImageSafeScreen/PanelPlayArea/";
const std::string kResults = "Puzzle/ImageSafeScreen/PanelResultsArea/Body/";
const std::string kTitle = "TitleScreen/ImageSafeScreen/GameLayout/";

using engine::testing::capture;
using engine::testing::Shot;
using engine::testing::textContrast;

void expectLegible(PuzzleGame& g, const std::string& path, const std::string& where) {
    float c = textContrast(g.d(), path);
    std::printf("contrast %-10s %5.2f  %s\n", where.c_str(), c, path.c_str());
    EXPECT_GE(c, 4.5f) << path << " at " << where;
}

// With TESRA_SCREENSHOT_DIR set, a picture of the moment, for looking at.
void maybeShot(PuzzleGame& g, const std::string& name) {
    const char* dir = std::getenv("TESRA_SCREENSHOT_DIR");
    if (dir && *dir) g.d().screenshot(fs::path(dir) / ("tesra-" + name + ".png"));
}

struct Size {
    int w, h;
};

GameOptions at(Size s, int level) {
    GameOptions o;
    o.width = s.w;
    o.height = s.h;
    o.accountDefaults = {{"funds.gold", 1250}, {"funds.brainpower", 112}, {"progression.level", level},
                         {"progression.apex", level}};
    return o;
}

// Holds a drag over the wheel's first two letters, so the guess pill shows.
void holdGuess(PuzzleGame& g) {
    const std::string radial = PuzzleGame::RADIAL;
    g.d().pointerDown(g.d().centerOf(radial + "/Letter0"));
    g.d().pointerMove(g.d().centerOf(radial + "/Letter1"));
    g.d().seconds(0.4);
}

} // namespace

TEST(Look, ALandscapeWindowShowsThePortraitColumnOverACoveringBackground) {
    PuzzleGame g(at({1280, 720}, 19));
    g.levels.LoadTitleScreen();
    g.settle(1.0);
    // The title's level card is one dark pill from end to end: no row of it
    // lets the sky through.
    g.d().world().updateLayout();
    engine::Rect card = g.d().object(kTitle + "Body/ButtonLayout/Info").rect().worldBounds();
    Shot title = capture(g.d());
    const int cx = static_cast<int>(card.x + card.h * 0.5f);
    int pale = 0;
    for (int y = static_cast<int>(card.y + card.h * 0.15f); y < static_cast<int>(card.y + card.h * 0.85f); ++y)
        if (engine::relativeLuminance(title.at(cx, y)) > 0.35f) ++pale;
    EXPECT_EQ(pale, 0) << "rows of the level card show the sky through";

    g.levels.LoadPuzzle("Campaign");
    g.settle(1.0);
    g.d().world().updateLayout();
    // One portrait column, centred, at the full height: 720 × 1080 / 1920 wide.
    engine::Rect column = g.d().object("Puzzle/ImageSafeScreen").rect().worldBounds();
    EXPECT_NEAR(column.w, 405, 1);
    EXPECT_NEAR(column.h, 720, 1);
    EXPECT_NEAR(column.x + column.w / 2, 640, 1);
    // The hint buttons sit beside the wheel, not at the window's edges.
    engine::Vec2 wheel = g.d().toWindow(g.d().centerOf(kPlay + "Interface/Wheel"));
    for (const char* b : {"PowerUp1", "PowerUp2", "PowerUp3", "Shuffle"}) {
        engine::Vec2 c = g.d().toWindow(g.d().centerOf(kPlay + "Interface/" + b));
        EXPECT_LT(std::fabs(c.x - wheel.x), 200) << b;
        EXPECT_GT(c.x, column.x);
        EXPECT_LT(c.x, column.x + column.w);
    }
    // The background covers the window: no pixel of the bare window shows at
    // the corners or along the seams of the scenery, and the scenery runs on
    // across the seams.
    Shot s = capture(g.d());
    const engine::Color bare{0, 0, 0, 1};
    auto isBare = [&](int x, int y) { return s.at(x, y) == bare; };
    for (auto [x, y] : {std::pair{0, 0}, {1279, 0}, {0, 719}, {1279, 719}}) EXPECT_FALSE(isBare(x, y)) << x << "," << y;
    for (int seam : {static_cast<int>(column.x), static_cast<int>(column.x + column.w)}) {
        int jumps = 0;
        for (int y = 0; y < 720; ++y) {
            ASSERT_FALSE(isBare(seam, y) || isBare(seam - 1, y)) << "seam " << seam << " at y " << y;
            engine::Color a = s.at(seam - 1, y), b = s.at(seam, y);
            if (std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) > 0.25f) ++jumps;
        }
        // Mirrored, the two sides of a seam are the same picture edge.
        EXPECT_LT(jumps, 10) << "seam " << seam;
    }
}

TEST(Look, KeyTextsStandOutFromWhatIsBehindThem) {
    for (Size size : {Size{540, 960}, Size{1280, 720}}) {
        const std::string where = std::to_string(size.w) + "x" + std::to_string(size.h);
        SCOPED_TRACE(where);
        // The last level of the second region, whose gift opens on the results.
        PuzzleGame g(at(size, 19));
        g.levels.LoadTitleScreen();
        g.settle(1.0);
        for (const char* t : {"Header/ButtonShop/GoldText", "Body/ButtonLayout/PlayButton/Text",
                              "Body/ButtonLayout/Info/LevelText", "Body/ButtonLayout/Info/BrainPower/Label",
                              "Body/ButtonLayout/DailyButtonLayout/Label"})
            expectLegible(g, kTitle + t, where);

        g.levels.LoadPuzzle("Campaign");
        g.settle(1.0);
        expectLegible(g, kPlay + "Header/Header_Middle/Panel/Text", where);
        expectLegible(g, kPlay + "Header/Header_Right/ButtonShop/GoldText", where);
        holdGuess(g);
        expectLegible(g, kPlay + "Interface/GuessMgr/Text", where);
        g.d().release();

        for (const auto& w : g.levels.GetLevel("Campaign").words)
            if (!g.board().IsComplete()) {
                g.spell(w.Text());
                g.settle(0.6);
            }
        g.settle(6.0);
        ASSERT_EQ(g.canvasState(), "ResultsDone");
        for (const char* t : {"Ribbon/Text", "LevelText", "BrainPower/Label", "BrainPower/Count", "GiftBar/Title",
                              "ButtonLayout/PlayButtonLayout/PlayButton/PlayButtonTextLayout/LevelText"})
            expectLegible(g, kResults + t, where);
    }
}

// The guess pill and the level header in every world of the campaign: the
// theme colours run from pale yellow to deep red and purple, on light and on
// dark skies.
TEST(Look, TheGuessAndTheHeaderAreLegibleInEveryWorld) {
    PuzzleGame g(at({540, 960}, 0));
    std::string lastBackground;
    for (const auto& r : g.levels.Regions("Campaign")) {
        if (r->background == lastBackground) continue;
        lastBackground = r->background;
        SCOPED_TRACE(r->name);
        g.set("progression.level", r->firstLevel);
        g.set("progression.apex", r->firstLevel);
        g.levels.LoadPuzzle("Campaign");
        g.settle(1.0);
        expectLegible(g, kPlay + "Header/Header_Middle/Panel/Text", r->name);
        holdGuess(g);
        expectLegible(g, kPlay + "Interface/GuessMgr/Text", r->name);
        g.d().release();
        g.settle(0.3);
    }
}

// A world's regions share its scenery, each with a look of its own: the
// first world (levels 1 to 80 or so) shows a different picture per region.
TEST(Look, EveryRegionOfAWorldHasItsOwnBackground) {
    PuzzleGame g(at({540, 960}, 0));
    const auto& regions = g.levels.Regions("Campaign");
    ASSERT_GE(regions.size(), 8u);
    const std::string world = regions[0]->background;
    std::vector<std::string> shown;
    for (const auto& r : regions) {
        if (r->background != world) break;
        g.set("progression.level", r->firstLevel);
        g.set("progression.apex", r->firstLevel);
        g.levels.LoadPuzzle("Campaign");
        g.settle(0.5);
        auto& bg = g.d().object("CanvasMgr/Background").requireComponent<SetBackgroundImage>();
        shown.push_back(bg.Shown());
        maybeShot(g, "region-" + std::to_string(shown.size()));
    }
    ASSERT_GE(shown.size(), 7u);
    EXPECT_EQ(shown[0], "art/backgrounds/" + world);
    std::vector<std::string> distinct = shown;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    EXPECT_EQ(distinct.size(), shown.size());
    for (const auto& s : shown) EXPECT_TRUE(fs::exists(engine::Storage::assetsDir() / s)) << s;
}

// The gift at the end of the region's bar: closed while the bar fills, its
// contents hidden under nothing; on the region's last level it opens, the
// box gives way to what it held with its amount below, clear of the text.
TEST(Look, TheRegionGiftOpensToShowWhatItHolds) {
    PuzzleGame g(at({540, 960}, 0));
    // The last level of the first region whose gift is not gold.
    const Region* region = nullptr;
    for (const auto& r : g.levels.Regions("Campaign"))
        if (r->gift.key != "gold") {
            region = r.get();
            break;
        }
    ASSERT_NE(region, nullptr);
    const int last = region->firstLevel + static_cast<int>(region->levels.size()) - 1;
    g.set("progression.level", last);
    g.set("progression.apex", last);
    g.levels.LoadPuzzle("Campaign");
    g.settle(1.0);
    for (const auto& w : g.levels.GetLevel("Campaign").words)
        if (!g.board().IsComplete()) {
            g.spell(w.Text());
            g.settle(0.4);
        }
    const std::string bar = kResults + "GiftBar/";
    const std::string contents = bar + "Rewards/" + region->gift.key;
    bool sawClosed = false;
    for (int f = 0; f < 600 && g.canvasState() != "OpenGift"; ++f) {
        g.d().frame();
        if (g.canvasState() == "GiftBar") {
            sawClosed = true;
            EXPECT_TRUE(g.d().active(bar + "Gift"));
            EXPECT_EQ(g.d().object(bar + "Rewards").rect().scale.x, 0) << "the contents show before the gift opens";
            if (f % 20 == 0) maybeShot(g, "gift-closed");
        }
    }
    EXPECT_TRUE(sawClosed);
    ASSERT_EQ(g.canvasState(), "OpenGift");
    g.settle(0.6);
    maybeShot(g, "gift-opening");
    g.settle(2.4);
    maybeShot(g, "gift-open");
    ASSERT_EQ(g.canvasState(), "ResultsDone");
    g.d().world().updateLayout();
    EXPECT_FALSE(g.d().active(bar + "Gift")) << "the opened box gives way to its contents";
    EXPECT_TRUE(g.d().active(contents));
    EXPECT_EQ(g.d().text(bar + "GiftText"), "x" + std::to_string(region->gift.val));
    engine::Rect icon = g.d().object(contents).rect().worldBounds();
    engine::Rect title = g.d().object(bar + "Title").rect().worldBounds();
    engine::Rect amount = g.d().object(bar + "GiftText").rect().worldBounds();
    EXPECT_GT(icon.w, 40);
    EXPECT_LE(title.x + title.w, icon.x) << "the region text runs into the gift";
    EXPECT_LE(icon.y + icon.h * 0.9f, amount.y + amount.h * 0.5f);
    expectLegible(g, bar + "GiftText", "gift");
    // The icon is drawn: its middle is not the cream of the card.
    engine::Color mid = g.d().pixel(static_cast<int>(icon.x + icon.w / 2), static_cast<int>(icon.y + icon.h / 2));
    EXPECT_FALSE(mid.r > 0.95f && mid.g > 0.93f && mid.b > 0.85f);
}

// The brain power counts up with stars flying off the star, and the card
// says how much the found words earned.
TEST(Look, TheResultsCountTheBrainPowerUpWithStars) {
    PuzzleGame g(at({540, 960}, 3));
    g.levels.LoadPuzzle("Campaign");
    g.settle(1.0);
    const int before = g.getInt("funds.brainpower");
    for (const auto& w : g.levels.GetLevel("Campaign").words)
        if (!g.board().IsComplete()) {
            g.spell(w.Text());
            g.settle(0.4);
        }
    const std::string count = kResults + "BrainPower/Count";
    auto& stars = g.d().object(kResults + "BrainPower/StarBurst").requireComponent<engine::ParticleEmitter>();
    std::vector<int> seen;
    int most = 0;
    for (int f = 0; f < 600 && g.canvasState() != "ResultsDone"; ++f) {
        g.d().frame();
        if (g.canvasState().rfind("Results", 0) != 0 && g.canvasState() != "GiftBar") continue;
        int v = std::stoi(g.d().text(count));
        if (seen.empty() || seen.back() != v) seen.push_back(v);
        most = std::max(most, stars.aliveCount());
        if (stars.aliveCount() > 6 && most == stars.aliveCount()) maybeShot(g, "count-up");
    }
    const int after = g.getInt("funds.brainpower");
    ASSERT_GT(after, before);
    EXPECT_EQ(g.d().text(kResults + "BrainPower/Gain"), "+" + std::to_string(after - before));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), before);
    EXPECT_EQ(seen.back(), after);
    EXPECT_GE(seen.size(), 3u) << "the count jumps instead of counting up";
    EXPECT_GT(most, 0) << "no stars flew";
}

// Praise for words in a row and long words, with a burst of sparkles.
TEST(Look, WordsInARowAndLongWordsArePraised) {
    EXPECT_EQ(WordPraise::PraiseFor(3, 0), "");
    EXPECT_EQ(WordPraise::PraiseFor(4, 0), "");
    EXPECT_EQ(WordPraise::PraiseFor(3, 1), "Nice!");
    EXPECT_EQ(WordPraise::PraiseFor(5, 0), "Nice!");
    EXPECT_EQ(WordPraise::PraiseFor(6, 1), "Awesome!");
    EXPECT_EQ(WordPraise::PraiseFor(4, 9), "Incredible!");

    PuzzleGame g(at({540, 960}, 30));
    g.levels.LoadPuzzle("Campaign");
    g.settle(1.0);
    const auto& words = g.levels.GetLevel("Campaign").words;
    ASSERT_GE(words.size(), 2u);
    const std::string praise = kPlay + "Praise";
    g.spell(words[0].Text());
    g.d().frame(6);
    if (words[0].Text().size() <= 4) {
        EXPECT_EQ(g.d().object(praise).rect().scale.x, 0) << "a first short word earns none";
    }
    g.settle(1.5);
    g.spell(words[1].Text());
    g.d().frame(12);
    EXPECT_EQ(g.d().text(praise + "/Text"), WordPraise::PraiseFor(static_cast<int>(words[1].Text().size()), 1));
    EXPECT_GT(g.d().object(praise).rect().scale.x, 0.5f);
    EXPECT_GT(g.d().object(praise + "/Burst").requireComponent<engine::ParticleEmitter>().aliveCount(), 0);
    maybeShot(g, "praise");
    expectLegible(g, praise + "/Text", "praise");
    g.settle(1.5);
    EXPECT_LT(g.d().object(praise).requireComponent<engine::CanvasGroup>().alpha(), 0.05f) << "the praise stays up";
}
