// A saved board that does not fit its level is dropped whole at the board's
// load: one log line, and the level starts fresh (and is saved fresh).

#include "tests/puzzle/PuzzleFixture.h"

#include <gtest/gtest.h>

#include "core/Log.h"

using namespace puzzletest;

namespace {

GameOptions catAce() {
    GameOptions o;
    o.campaign = PlaylistJson({RegionJson("Meadow", {CatAceLevel(), CatAceLevel()})});
    o.daily = o.campaign;
    o.dictionary = "cat\nace\ntea\n";
    return o;
}

// Warning lines about saved boards written while it lives. (Overwriting an
// object with a text adds the account store's own type-change line.)
struct Warnings {
    std::vector<std::string> lines;
    Pellix::Log::Hook before;
    Warnings() {
        before = Pellix::Log::setHook([this](Pellix::Log::Level l, std::string_view m) {
            if (l == Pellix::Log::Level::Warning && m.starts_with("the saved board")) lines.emplace_back(m);
        });
    }
    ~Warnings() { Pellix::Log::setHook(before); }
};

} // namespace

TEST(SavedBoard, ATileTheLevelDoesNotHaveDropsTheWholeBoard) {
    auto text = [](const std::string& tile) { return Pellix::Value("53:0:0,0;" + tile + ":TEA:2:"); };
    Pellix::Document object;
    object.set("tiles", "0,0");
    struct Case {
        const char* what;
        Pellix::Value saved;
    } cases[] = {
        {"letters", text("a,b")},
        {"outside the grid", text("99,99")},
        {"a negative row", text("-1,0")},
        {"no comma", text("abc")},
        {"a NUL byte", text(std::string("0,1\0", 4))},
        {"beyond any integer", text("99999999999,0")},
        {"a cell no word covers", text("2,2")},
        {"a lone number", Pellix::Value("53:0:0::1:")},
        {"an object", Pellix::Value(object)},
        {"an array", Pellix::Value(Pellix::JsonNode::array({"53", "0", "0,0"}))},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        PuzzleGame g(catAce());
        g.set("progression.snapshot", c.saved);
        Warnings w;
        g.levels.LoadPuzzle("Campaign");
        g.d().frame();
        BoardMgr& b = g.board();
        EXPECT_EQ(w.lines.size(), 1u) << ::testing::PrintToString(w.lines);
        EXPECT_EQ(b.OpenTiles().size(), 5u) << "nothing restored";
        EXPECT_TRUE(b.FoundBonusWords().empty());
        EXPECT_EQ(b.GetSaveData()->guessCount, 0);
        EXPECT_EQ(g.getString("progression.snapshot"), "53:0:::0:") << "saved fresh";
        EXPECT_FALSE(b.Completed());
    }
}

TEST(SavedBoard, ABoardThatFitsIsRestoredWithoutAWord) {
    PuzzleGame g(catAce());
    g.set("progression.snapshot", "53:0:0,0;;2,1:TEA:2:");
    Warnings w;
    g.levels.LoadPuzzle("Campaign");
    g.d().frame();
    EXPECT_TRUE(w.lines.empty());
    EXPECT_EQ(g.board().GetTile(0, 0).getState(), Tile::STATE::COMPLETE);
    EXPECT_EQ(g.board().GetTile(2, 1).getState(), Tile::STATE::COMPLETE);
    EXPECT_EQ(g.board().FoundBonusWords(), std::vector<std::string>{"TEA"});
    EXPECT_EQ(g.getString("progression.snapshot"), "53:0:0,0;;2,1:TEA:2:");
}

TEST(SavedBoard, ADailyBoardThatDoesNotFitPlacesItsGemAfresh) {
    PuzzleGame g(catAce());
    g.progression.Daily.OnStart();
    std::string day = g.progression.Daily.LevelID();
    // The gem on ACE (word 1) with two collected, and a tile off the board.
    g.set("progression.dailySnapshot", "53:" + day + ":0,1;7,7:TEA:3::2:1");
    Warnings w;
    g.levels.LoadPuzzle("Daily");
    g.d().frame();
    auto* data = dynamic_cast<DailySaveData*>(g.board().GetSaveData());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w.lines.size(), 1u);
    EXPECT_EQ(data->numCollected, 0);
    EXPECT_EQ(data->savedTiles.size(), 1u) << "only the new gem word's first letter";
    EXPECT_EQ(g.board().OpenTiles().size(), 4u);
    EXPECT_TRUE(g.board().FoundBonusWords().empty());
}

// Two words that share no tile: once the gem's word is found, no word is
// partly uncovered and the gem is gone for the day, also after a reload.
TEST(SavedBoard, AGoneDailyGemStaysGoneAndAnOldRecordStillPlacesOne) {
    GameOptions o;
    o.campaign = PlaylistJson({RegionJson("Meadow", {CatAceLevel()})});
    o.daily = PlaylistJson({RegionJson("Days", {LevelJson("CATE", {{"CAT", 0, 0, 0}, {"TEA", 2, 0, 0}})})});
    o.dictionary = "cat\ntea\n";
    o.dataDir = FreshDataDir();
    std::string gemWord, otherWord;
    {
        PuzzleGame g(o);
        g.progression.Daily.OnStart();
        g.levels.LoadPuzzle("Daily");
        g.settle();
        auto* data = dynamic_cast<DailySaveData*>(g.board().GetSaveData());
        ASSERT_NE(data, nullptr);
        gemWord = g.board().GetBonusWord();
        otherWord = gemWord == "CAT" ? "TEA" : "CAT";
        g.spell(gemWord);
        g.settle();
        EXPECT_EQ(data->numCollected, 1);
        EXPECT_EQ(data->bonusWordIdx, DailySaveData::GEM_GONE);
        EXPECT_FALSE(g.board().Completed());
    }
    PuzzleGame g(o);  // the game starts again the same day
    g.progression.Daily.OnStart();
    g.levels.LoadPuzzle("Daily");
    g.settle();
    auto* data = dynamic_cast<DailySaveData*>(g.board().GetSaveData());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->bonusWordIdx, DailySaveData::GEM_GONE);
    EXPECT_EQ(data->numCollected, 1);
    EXPECT_EQ(g.board().OpenTiles().size(), 3u) << "no letter of " << otherWord << " uncovered for free";
    for (Tile* t : g.board().GetBonusWordTiles()) EXPECT_FALSE(t->_isBonus);

    // A record saved before "gone" was told apart reads as "not placed yet".
    std::string day = g.progression.Daily.LevelID();
    g.set("progression.dailySnapshot", "53:" + day + "::TEA:0::0:-1");
    g.levels.LoadPuzzle("Daily");
    g.settle();
    data = dynamic_cast<DailySaveData*>(g.board().GetSaveData());
    ASSERT_NE(data, nullptr);
    EXPECT_GE(data->bonusWordIdx, 0);
    int gems = 0;
    for (Tile* t : g.board().GetBonusWordTiles()) gems += t->_isBonus;
    EXPECT_EQ(gems, 1);
    fs::remove_all(*o.dataDir);
}
