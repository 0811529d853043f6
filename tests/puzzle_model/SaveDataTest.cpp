// The saved-board text: its fields, when a stored one applies to the board,
// and the check of its tiles against the level before any is used.

#include "puzzle/model/SaveData.h"

#include <gtest/gtest.h>

#include "puzzle/model/BoardModel.h"

#include <random>

// Boards go from record to text, back into a record and then into a model, with no storage
// involved. A record writes itself with GetSaveState and reads itself with LoadFromText, which
// takes the running version and compares the text with the levelID already set on the record.
// BoardModel then turns the tile strings into cells, which depends on Build having laid out the
// words. The last test runs the whole path on 3000 altered texts.
TEST(SavedBoard, TheTextJoinsItsFieldsWithColons) {
    SaveData s;
    s.levelID = "12";
    s.savedTiles = {"0,0", "0,1"};
    s.savedBonusWords = {"TEA", "ATE"};
    s.guessCount = 4;
    EXPECT_EQ(s.GetSaveState(53), "53:12:0,0;0,1:TEA;ATE:4:");
    DailySaveData d;
    d.levelID = "5/17/2026";
    d.numCollected = 2;
    d.bonusWordIdx = 1;
    // Empty tile and word lists still leave their colons, and the daily record puts its two
    // numbers after the empty sixth field, so this text splits into eight.
    EXPECT_EQ(d.GetSaveState(53), "53:5/17/2026:::0::2:1");
    EXPECT_EQ(d.numPropertyKeys(), 8);
    EXPECT_EQ(s.numPropertyKeys(), 6);
}

// A campaign text needs six fields, the last of them empty here. Without the final colon it splits
// into five, with one more into seven, and both are refused whole.
TEST(SavedBoard, AStoredBoardIsUsedOnlyForThisVersionAndLevel) {
    struct Case {
        const char* what;
        const char* text;
        bool used;
    } cases[] = {
        {"this board", "53:7:0,0;1,2:TEA:3:", true},
        {"an older client", "52:7:0,0;1,2:TEA:3:", false},
        {"another level", "53:8:0,0;1,2:TEA:3:", false},
        {"too few fields", "53:7:0,0;1,2:TEA:3", false},
        {"too many fields", "53:7:0,0;1,2:TEA:3::", false},
        {"a cleared board", "progression.snapshot", false},
        {"nothing", "", false},
        {"a guess count that is not a number", "53:7:0,0:TEA:x:", false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        SaveData s;
        // The level has to be set before loading, because the second field is compared with it: 7
        // matches, 8 does not.
        s.levelID = "7";
        EXPECT_EQ(s.LoadFromText(c.text, 53), c.used);
        if (c.used) {
            EXPECT_EQ(s.savedTiles, (std::vector<std::string>{"0,0", "1,2"}));
            EXPECT_EQ(s.savedBonusWords, std::vector<std::string>{"TEA"});
            EXPECT_EQ(s.guessCount, 3);
        } else {
            // In the case with guess count x, the tiles stand earlier in the text and are well
            // formed, yet none may stay behind after the refusal.
            EXPECT_EQ(s.savedTiles, std::vector<std::string>{});
            EXPECT_EQ(s.guessCount, 0);
        }
    }
    DailySaveData d;
    d.levelID = "1/2/2026";
    EXPECT_TRUE(d.LoadFromText("53:1/2/2026:0,0::0::1:2", 53));
    EXPECT_EQ(d.numCollected, 1);
    EXPECT_EQ(d.bonusWordIdx, 2);
    // The record still holds 1 and 2 from the load above, so a refusal has to reset both fields,
    // not just leave them alone.
    EXPECT_FALSE(d.LoadFromText("53:1/2/2026:0,0::0:", 53)) << "a campaign-length record";
    EXPECT_EQ(d.numCollected, 0);
    EXPECT_EQ(d.bonusWordIdx, DailySaveData::GEM_NOT_PLACED);
    // A gem that is gone reads back as gone; any other negative as not placed.
    for (auto [idx, want] : {std::pair{"-2", DailySaveData::GEM_GONE}, std::pair{"-1", DailySaveData::GEM_NOT_PLACED},
                             std::pair{"-7", DailySaveData::GEM_NOT_PLACED}}) {
        EXPECT_TRUE(d.LoadFromText(std::string("53:1/2/2026:0,0::0::1:") + idx, 53));
        EXPECT_EQ(d.bonusWordIdx, want) << idx;
    }
}

TEST(SavedBoard, EveryTileMustNameACellTheLevelHas) {
    // CAT across from (0,0), ACE down from (0,1): a 3 by 3 grid with five cells.
    BoardModel m;
    // Cells are given as row, column. The words share the A at (0,1): row 0 has three cells, and
    // column 1 adds (1,1) and (2,1).
    m.Build({Word("CAT", {0, 0}, Word::HORIZONTAL), Word("ACE", {0, 1}, Word::VERTICAL)});
    struct Case {
        const char* what;
        std::vector<std::string> tiles;
        bool fits;
    } cases[] = {
        {"cells of both words", {"0,0", "2,1", "0,2"}, true},
        {"nothing saved", {""}, true},
        {"letters", {"a,b"}, false},
        {"outside the grid", {"99,99"}, false},
        {"a negative row", {"-1,0"}, false},
        {"no comma", {"abc"}, false},
        {"a lone number", {"0"}, false},
        {"a NUL byte", {std::string("0,0\0", 4)}, false},
        {"beyond any integer", {"99999999999,0"}, false},
        {"a sign", {"+0,0"}, false},
        {"spaces", {" 0,0"}, false},
        {"three numbers", {"0,0,0"}, false},
        {"a grid cell no word covers", {"1,0"}, false},
        {"one bad entry among good ones", {"0,0", "0,1", "x"}, false},
    };
    // One bad entry rejects the whole list, while a single empty string counts as a board with
    // nothing saved. The NUL case passes its length of 4, since otherwise the string would end
    // after 0,0 and be a good tile.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(m.SavedCells(c.tiles).has_value(), c.fits);
    }
    EXPECT_EQ(BoardModel::ParseSavedTile("12,3"), (Cell{12, 3}));
    EXPECT_EQ(BoardModel::PosAsStr({12, 3}), "12,3");
}

namespace {

// CAT across, ACE down from its A, read from a saved text the way a board load does.
struct Restore {
    BoardModel m;
    std::optional<std::vector<Cell>> cells;
    // The level ID is set before the text is read, or the text would not match it, and
    // CheckSavedBoard follows Build because it compares with the level's cells. Bonus words are
    // restored before the tiles are checked, so a failed check has to take them back.
    explicit Restore(std::string_view text) {
        m.NewRecord("Campaign");
        m.Record()->levelID = "0";
        m.Record()->LoadFromText(text, 53);
        m.RestoreBonusWords();
        m.Build({Word("CAT", {0, 0}, Word::HORIZONTAL), Word("ACE", {0, 1}, Word::VERTICAL)});
        cells = m.CheckSavedBoard();
    }
};

} // namespace

TEST(SavedBoard, ABoardThatDoesNotFitStartsTheRecordFresh) {
    // The empty entry between the two semicolons is skipped, leaving two cells.
    Restore good("53:0:0,0;;2,1:TEA:2:");
    ASSERT_TRUE(good.cells);
    EXPECT_EQ(*good.cells, (std::vector<Cell>{{0, 0}, {2, 1}}));
    EXPECT_EQ(good.m.FoundBonusWords(), std::vector<std::string>{"TEA"});

    Restore bad("53:0:0,0;2,2:TEA:2:");  // (2,2) is in the grid, but no word covers it
    EXPECT_FALSE(bad.cells);
    EXPECT_TRUE(bad.m.Record()->savedTiles.empty());
    EXPECT_TRUE(bad.m.FoundBonusWords().empty());
    // The level ID survives the reset, while the tiles, the bonus word and the guess count of 2
    // are gone.
    EXPECT_EQ(bad.m.Record()->GetSaveState(53), "53:0:::0:");
}

TEST(SavedBoard, AnyTextEitherDropsTheBoardOrShowsOnlyCellsOfTheLevel) {
    // Texts made by changing, dropping and repeating bytes of a good one: a
    // restore either drops the board or shows only cells of the level.
    const std::string seed = "53:0:0,0;0,1;2,1:TEA;ACE:4:";
    // The explicit length keeps the NUL inside the literal and also takes in its terminator, so
    // NUL is two of the 20 choices.
    const std::string alphabet = std::string("0123456789,;:-+ a\0\xff", 20);
    // A fixed seed gives the same texts on each run, so a failure can be repeated.
    std::mt19937 rng(12345);
    int kept = 0;
    for (int i = 0; i < 3000; ++i) {
        std::string t = seed;
        int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits && !t.empty(); ++e) {
            size_t at = rng() % t.size();
            switch (rng() % 3) {
            case 0: t[at] = alphabet[rng() % alphabet.size()]; break;
            case 1: t.erase(at, 1); break;
            default: t.insert(at, t.substr(at, 1 + rng() % 4)); break;
            }
        }
        SCOPED_TRACE(::testing::PrintToString(t));
        Restore r(t);
        if (!r.cells) continue;
        ++kept;
        for (Cell c : *r.cells) {
            ASSERT_NE(r.m.State(c), TileState::OFF);
            r.m.Complete(c, true);
        }
    }
    // Dropped boards are skipped above, so without this a restore that refused every text would
    // pass.
    EXPECT_GT(kept, 0) << "some changes still fit the level";
}
