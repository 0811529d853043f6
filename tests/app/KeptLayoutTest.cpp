// The layout pass computes an object's rectangle again only when something it
// depends on changed, and keeps the last result otherwise. On the real game,
// what it keeps must be, bit for bit, what a computation from scratch gives:
// through the title, a board whose letters fly to their tiles, a resized
// window, the results, the next board filling the tile grid anew, and the
// daily puzzle. Each screen is also saved (test-artefacts/layout/) to be
// looked at.

#include "tests/app/AppTestSupport.h"

#include "engine/scene/ui/Canvas.h"
#include "puzzle/BoardMgr.h"
#include "puzzle/Tile.h"
#include "tests/support/Artefacts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace apptest;
using engine::Affine;
using engine::GameObject;
using engine::Rect;
using engine::RectTransform;
using engine::Vec2;

namespace {

constexpr const char* kDailyButton = "TitleScreen/ImageSafeScreen/GameLayout/Body/ButtonLayout/DailyButtonLayout/DailyButton";
constexpr const char* kTileMgr = "TileMgr";

bool sameMatrix(const Affine& a, const Affine& b) {
    return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty;
}

class KeptLayout : public ::testing::Test {
protected:
    void SetUp() override {
        fs::path dir = freshDir("kept-layout");
        writeAccount(dir, 20, 20);  // the daily puzzle is open
        g = std::make_unique<Game>(dir, engine::testing::Driver::Options{}, Game::Tutorials::None);
        g->waitFor("Title");
        g->d().seconds(0.5);
    }
    BoardMgr& board() { return g->d().world().require("Board").requireComponent<BoardMgr>(); }

    // Every active object whose kept rectangle or world matrix differs from
    // one computed afresh from the window down (root canvases are set from
    // the window by the pass itself).
    std::vector<std::string> stale() {
        std::vector<std::string> out;
        Vec2 screen = g->d().world().screenSize();
        for (auto* roots : {&g->d().world().sceneRoots(), &g->d().world().persistentRoots()})
            for (auto& r : *roots) check(*r, Rect{0, 0, screen.x, screen.y}, Affine{}, true, out);
        return out;
    }
    void check(const GameObject& o, const Rect& parentRect, const Affine& parentWorld, bool root,
               std::vector<std::string>& out) {
        if (!o.activeSelf() || o.destroyed()) return;
        RectTransform fresh = o.rect();
        const auto* canvas = o.roles().canvas;
        if (!(root && canvas && canvas->enabled())) fresh.compute(parentRect, parentWorld);
        ++checked;
        if (!(fresh.rect() == o.rect().rect()) || !sameMatrix(fresh.worldMatrix(), o.rect().worldMatrix()))
            out.push_back(o.path());
        for (auto& c : o.children()) check(*c, fresh.rect(), fresh.worldMatrix(), false, out);
    }
    // `n` frames, each checked; returns how many objects moved on the screen
    // from one frame to the next along the way.
    int framesChecked(int n, const char* what) {
        std::map<const GameObject*, Vec2> last;
        int moved = 0;
        for (int i = 0; i < n; ++i) {
            g->d().frame();
            auto s = stale();
            EXPECT_TRUE(s.empty()) << what << ", frame " << i << ": " << s.size() << " stale, first " << s.front();
            if (!s.empty()) break;
            std::map<const GameObject*, Vec2> now;
            collect(g->d().world(), now);
            for (auto& [o, p] : now)
                if (auto it = last.find(o); it != last.end() && !(it->second == p)) ++moved;
            last = std::move(now);
        }
        return moved;
    }
    static void collect(engine::World& w, std::map<const GameObject*, Vec2>& out) {
        auto walk = [&](auto& self, const GameObject& o) -> void {
            if (!o.activeSelf() || o.destroyed()) return;
            out[&o] = o.rect().worldPosition();
            for (auto& c : o.children()) self(self, *c);
        };
        for (auto* roots : {&w.sceneRoots(), &w.persistentRoots()})
            for (auto& r : *roots) walk(walk, *r);
    }
    void shot(const std::string& name) { g->d().screenshot(engine::testing::artefactDir("layout") / (name + ".png")); }
    std::vector<Vec2> tileCentres() {
        std::vector<Vec2> out;
        for (auto& c : g->d().object(kTileMgr).children())
            if (c->activeSelf() && !c->destroyed()) out.push_back(c->rect().worldPosition());
        return out;
    }

    std::unique_ptr<Game> g;
    size_t checked = 0;
};

} // namespace

TEST_F(KeptLayout, MatchesAFreshLayoutThroughTheGame) {
    // The idle title: nothing to recompute, nothing stale.
    framesChecked(30, "title");
    EXPECT_GT(checked, 100u);
    shot("title");

    // A bigger window: everything follows it, at once.
    GameObject& play = g->d().object(Game::TITLE_PLAY);
    Vec2 before = play.rect().worldPosition();
    g->d().engine().setWindowSize(720, 1280);
    framesChecked(2, "resized title");
    Vec2 after = play.rect().worldPosition();
    EXPECT_NEAR(after.x, before.x * 720 / 540, 0.5);
    EXPECT_NEAR(after.y, before.y * 1280 / 960, 0.5);
    g->d().engine().setWindowSize(540, 960);
    framesChecked(2, "title back at its size");
    EXPECT_NEAR(play.rect().worldPosition().x, before.x, 1e-3);

    // The board, and a word whose letters fly to their tiles (the animators
    // move them every frame).
    g->d().click(Game::TITLE_PLAY);
    g->waitFor("Puzzle");
    EXPECT_GT(framesChecked(60, "board arriving"), 0);
    shot("puzzle");
    std::vector<Vec2> firstTiles = tileCentres();
    std::vector<std::string> words;
    for (const Word& w : board().GetLevelWords()) words.push_back(w.Text());
    g->spell(words.front());
    EXPECT_GT(g->wheel().LettersInFlight(), 0);
    EXPECT_GT(framesChecked(30, "letters flying"), 0);

    // The rest of the board, then the results.
    for (size_t i = 1; i < words.size(); ++i) {
        auto it = std::find_if(board().GetLevelWords().begin(), board().GetLevelWords().end(),
                               [&](const Word& x) { return x.Text() == words[i]; });
        auto tiles = board().TilesOf(*it);
        if (std::none_of(tiles.begin(), tiles.end(), [](Tile* t) { return t->getState() == Tile::STATE::EMPTY; })) continue;
        g->spell(words[i]);
        framesChecked(20, "solving");
    }
    g->waitFor("ResultsDone");
    framesChecked(60, "results");
    shot("results");

    // The next board fills the tile grid anew: its tiles sit in their cells
    // from the first frame they show.
    g->d().click(Game::RESULTS_PLAY);
    g->waitFor("Puzzle");
    framesChecked(60, "next board");
    std::vector<Vec2> nextTiles = tileCentres();
    ASSERT_FALSE(nextTiles.empty());
    EXPECT_NE(nextTiles, firstTiles);
    std::sort(nextTiles.begin(), nextTiles.end(), [](Vec2 a, Vec2 b) { return a.y < b.y || (a.y == b.y && a.x < b.x); });
    EXPECT_EQ(std::adjacent_find(nextTiles.begin(), nextTiles.end()), nextTiles.end()) << "two tiles in one cell";

    // The daily puzzle, from the title.
    g->d().click(Game::HOME);
    g->waitFor("Title");
    framesChecked(30, "title again");
    g->d().click(kDailyButton);
    g->waitFor("Puzzle");
    framesChecked(60, "daily");
    EXPECT_EQ(g->app().LevelMgr.GetPuzzleType(), "Daily");
    shot("daily");
}
