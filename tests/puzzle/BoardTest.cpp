// The board as the player sees it: its tiles for a level, a restored saved
// board, fitting it to its area, guesses on the tiles and in the account,
// bonus letters, completion, the daily gem and the outline hint's pulses.
// The rules behind them are tested on the model alone (tests/puzzle_model).

#include "tests/puzzle/PuzzleFixture.h"

#include <gtest/gtest.h>

#include "engine/scene/ui/Image.h"
#include "engine/scene/ui/Text.h"
#include "engine/scene/ui/CanvasGroup.h"

using namespace puzzletest;
using S = Tile::STATE;
using G = BoardMgr::GUESS;

namespace {

// One word per line. A guess found here but not on the board counts as a bonus word, as TEA and
// SLATE do below; XQZ is absent, so it is incorrect.
const char* kDictionary = "cat\nace\ntea\neat\nate\ntace\nact\nlate\ntale\nteal\nleast\nsteal\nslate\ntales\nstale\nseat\neast\nlast\nsalt\nlets\nset\nsea\ntas\n";

// Builds a game with one region per playlist and the short dictionary, so a test knows each word
// that can be accepted. Without daily levels the daily playlist reuses the campaign's.
GameOptions small(std::vector<std::string> campaignLevels, std::vector<std::string> dailyLevels = {}) {
    GameOptions o;
    o.campaign = PlaylistJson({RegionJson("Meadow", campaignLevels, "target_tip", 1)});
    if (dailyLevels.empty()) dailyLevels = campaignLevels;
    o.daily = PlaylistJson({RegionJson("Daily", dailyLevels)});
    o.dictionary = kDictionary;
    return o;
}

// The letter shown on a tile, and whether the player can see it.
std::string shownLetter(Tile& t) {
    // The text is there even while the face is transparent, so this alone doesn't prove that the
    // player can see the letter.
    auto* text = t.gameObject().find("Background/Color/Text")->getComponent<engine::Text>();
    return text->text();
}
bool backgroundShown(Tile& t) { return t.gameObject().find("Background")->activeSelf(); }
float faceAlpha(Tile& t) { return t.gameObject().find("Background/Color")->getComponent<engine::CanvasGroup>()->alpha(); }

} // namespace

// CAT runs along row 0 and ACE down column 1, and they cross at the A in (0,1). GetTile takes the
// row first, then the column.
TEST(Board, CatAceBuildsThreeByThreeWithTheSharedCell) {
    PuzzleGame g(small({CatAceLevel()}));
    g.levels.LoadPuzzle("Campaign");
    g.settle(0.2);
    BoardMgr& b = g.board();
    EXPECT_EQ(b.BoardSize(), std::make_pair(3, 3));
    EXPECT_EQ(b.TileMgrObject()->childCount(), 9u);
    Tile& a = b.GetTile(0, 1);
    EXPECT_EQ(a.getLetter(), "A");
    EXPECT_EQ(a.GetWords().size(), 2u);
    EXPECT_EQ(shownLetter(a), "A");
    // Every tile shows its cell's state (the states themselves are the model's).
    int hidden = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            SCOPED_TRACE(std::to_string(r) + "," + std::to_string(c));
            Tile& t = b.GetTile(r, c);
            EXPECT_EQ(t.getState(), b.Model().State({r, c}));
            EXPECT_EQ(backgroundShown(t), t.getState() != S::OFF);
            EXPECT_EQ(faceAlpha(t), 0.f);  // no letter is visible yet
            hidden += t.getState() == S::EMPTY;
        }
    // Three letters and three letters less the shared A make 5 open cells; the other 4 of the 9
    // are OFF.
    EXPECT_EQ(hidden, 5);
    // A cell outside the grid throws, while a word index outside the level's two words (0 and 1)
    // gives a null pointer.
    EXPECT_THROW(b.GetTile(3, 0), std::out_of_range);
    EXPECT_EQ(b.GetWord(2), nullptr);
    EXPECT_EQ(b.GetWord(-1), nullptr);
}

// The record's third field lists the uncovered cells as row,column pairs, here the C and the A of
// CAT.
TEST(Board, RestoredTilesShowAtOnceAndANewLoadReplacesTheBoard) {
    PuzzleGame g(small({CatAceLevel()}));
    g.set("progression.snapshot", "53:0:0,0;0,1::0:");
    g.levels.LoadPuzzle("Campaign");
    // A single frame leaves no time for a reveal animation, so full alpha below means the tiles
    // were restored directly.
    g.d().frame();
    BoardMgr& b = g.board();
    for (auto [r, c] : {std::pair{0, 0}, std::pair{0, 1}}) {
        EXPECT_EQ(b.GetTile(r, c).getState(), S::COMPLETE);
        EXPECT_EQ(faceAlpha(b.GetTile(r, c)), 1.f) << "shown without the reveal animation";
    }
    EXPECT_EQ(b.GetTile(0, 2).getState(), S::EMPTY);
    EXPECT_EQ(g.getString("progression.snapshot"), "53:0:0,0;0,1::0:");

    std::string firstId = *b.BoardID();
    // This reference turns false once the object is destroyed, which makes it possible to ask
    // about the old tile after the second load.
    engine::Ref<engine::GameObject> oldTile(&b.GetTile(0, 0).gameObject());
    g.levels.LoadPuzzle("Campaign");
    g.d().frame();
    EXPECT_FALSE(oldTile) << "the previous board's tiles are gone";
    EXPECT_NE(*b.BoardID(), firstId);
    // Still 9 and not 18: the new tiles take the place of the old ones.
    EXPECT_EQ(b.TileMgrObject()->childCount(), 9u);
}

// LEAST with TALE hanging from its T needs 5 columns and 4 rows; TEAL with ACT across its A needs
// 3 columns and 4 rows.
TEST(Board, TheGridFitsNinetyFivePercentOfTheWidthAndAllOfTheHeight) {
    struct Case {
        const char* what;
        std::string level;
    } cases[] = {
        {"wide", LevelJson("LEAST", {{"LEAST", 0, 0, 0}, {"TALE", 0, 4, 1}})},
        {"tall", LevelJson("TEALC", {{"TEAL", 0, 0, 1}, {"ACT", 2, 0, 0}})},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        PuzzleGame g(small({c.level}));
        g.levels.LoadPuzzle("Campaign");
        g.d().frame(4);
        BoardMgr& b = g.board();
        engine::Vec2 area = b.rectTransform().size();
        engine::GameObject* tm = b.TileMgrObject();
        // The size on screen is the unscaled size times the scale the board chose to fit it.
        engine::Vec2 grid = tm->rect().size() * tm->rect().scale.x;
        EXPECT_LE(grid.x, 0.95f * area.x + 0.01f);
        EXPECT_LE(grid.y, area.y + 0.01f);
        // The two upper limits would also accept a tiny grid, so one side has to reach its limit
        // within half a unit.
        EXPECT_TRUE(std::abs(grid.x - 0.95f * area.x) < 0.5f || std::abs(grid.y - area.y) < 0.5f) << "one side is filled";
    }
}

TEST(Board, GuessesQueueTheirTilesAndAreSavedToTheAccount) {
    // The rules (results, counting, the record's text) are the model's; here
    // the board's tiles are queued and the account follows the record.
    PuzzleGame g(small({CatAceLevel()}));
    g.levels.LoadPuzzle("Campaign");
    BoardMgr& b = g.board();
    struct Step {
        const char* guess;
        G result;
        int queued;  // tiles queued by this guess
    } steps[] = {
        {"CAT", G::CORRECT_PUZZLE, 3},
        {"CAT", G::REPEAT, 0},
        {"XQZ", G::INCORRECT, 0},
        {"TEA", G::CORRECT_BONUS, 3},  // the bonus button's tile, once per letter
        {"TEA", G::REPEAT, 0},
        {"ACE", G::CORRECT_PUZZLE, 3},
    };
    for (auto& s : steps) {
        SCOPED_TRACE(s.guess);
        std::string before = g.getString("progression.snapshot");
        // Nothing is popped between the steps, so the queue keeps growing and only the difference
        // belongs to this guess.
        int queuedBefore = b.SizeOfTileQueue();
        EXPECT_EQ(b.OnGuess(s.guess), s.result);
        EXPECT_EQ(b.SizeOfTileQueue() - queuedBefore, s.queued);
        // A repeat is not counted and leaves the record alone. A wrong guess does change it,
        // because the guess count goes up.
        if (s.result == G::REPEAT) {
            EXPECT_EQ(g.getString("progression.snapshot"), before);
        }
        else EXPECT_NE(g.getString("progression.snapshot"), before);
    }
    Tile* bonus = g.world().require("BonusWords").getComponent<Tile>();
    // Tiles leave in the order they were queued: the first three pops are CAT's, so the fourth is
    // the first letter of TEA.
    for (int i = 0; i < 3; ++i) b.PopTileQueue();
    EXPECT_EQ(b.PopTileQueue(), bonus);
    EXPECT_EQ(b.FoundBonusWords(), std::vector<std::string>{"TEA"});
    // Five uncovered cells, the bonus word, then the count: CAT, XQZ, TEA and ACE make 4, and the
    // two repeats add nothing.
    EXPECT_EQ(g.getString("progression.snapshot"), "53:0:0,0;0,1;0,2;1,1;2,1:TEA:4:");
}

// The record uncovers all three cells of CAT though the word was never guessed on this board.
// Guessing it then gives a repeat: no tile is queued, nothing is saved, and the tiles play their
// pop instead.
TEST(Board, ARepeatOfAWordUncoveredByOthersPopsItsTiles) {
    PuzzleGame g(small({CatAceLevel()}));
    g.set("progression.snapshot", "53:0:0,0;0,1;0,2::0:");
    g.levels.LoadPuzzle("Campaign");
    g.d().frame();
    BoardMgr& b = g.board();
    std::string saved = g.getString("progression.snapshot");
    EXPECT_EQ(b.OnGuess("CAT"), G::REPEAT);
    EXPECT_EQ(b.SizeOfTileQueue(), 0);
    EXPECT_EQ(g.getString("progression.snapshot"), saved);
    // The animator's state is read after a frame has run.
    g.d().frame();
    EXPECT_EQ(g.d().state("Puzzle/ImageSafeScreen/PanelPlayArea/Board/TileMgr/Tile_0_0"), "Pop");
}

// SLATE uses the letters of STALE but is not on the board, so it is a bonus word. Its five queue
// entries are all the same tile, the bonus button's.
TEST(Board, ABonusWordCompletesOnceAllItsLettersHaveLanded) {
    PuzzleGame g(small({LevelJson("STALE", {{"STALE", 0, 0, 0}})}));
    g.levels.LoadPuzzle("Campaign");
    BoardMgr& b = g.board();
    ASSERT_EQ(b.OnGuess("SLATE"), G::CORRECT_BONUS);
    Tile* bonus = g.world().require("BonusWords").getComponent<Tile>();
    ASSERT_NE(bonus, nullptr);
    ASSERT_EQ(b.SizeOfTileQueue(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(b.PopTileQueue(), bonus);
        // Checked before each landing: the word stays as one entry through all five checks, and
        // only the fifth Reveal removes it.
        EXPECT_EQ(bonus->_queuedLetters.size(), 1u) << "until the last letter lands";
        bonus->Reveal(true);
    }
    EXPECT_TRUE(bonus->_queuedLetters.empty());
    EXPECT_EQ(b.PopTileQueue(), nullptr);
}

TEST(Board, ATwoLetterDragNeverReachesTheBoard) {
    PuzzleGame g(small({CatAceLevel()}));
    g.levels.LoadPuzzle("Campaign");
    g.settle(0.6);
    // Marks the end of the sounds made so far, so that only those of the drag are examined.
    size_t mark = g.sounds.size();
    g.spell("CA");
    EXPECT_EQ(g.wheel().LastResult(), G::NONE);
    // The guess count stays at 0, so the short drag is not even counted as a wrong guess.
    EXPECT_EQ(g.board().GetSaveData()->guessCount, 0);
    auto after = g.soundsSince(mark);
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.back(), Audio::Event::RESET_LETTER);
    EXPECT_EQ(g.sounds.back().second.GetInt("count"), 2);
}

// The record lists all five cells of CAT and ACE. No frame runs between the load and the first
// checks, so completion has to happen inside LoadPuzzle.
TEST(Board, RestoringASolvedBoardCompletesItDuringTheBuild) {
    // The second copy gives the progression a level 1 to move on to.
    PuzzleGame g(small({CatAceLevel(), CatAceLevel()}));
    g.set("progression.snapshot", "53:0:0,0;0,1;0,2;1,1;2,1::2:");
    g.levels.LoadPuzzle("Campaign");
    EXPECT_TRUE(g.board().Completed());
    EXPECT_EQ(g.getInt("progression.level"), 1) << "the progression took over at once";
    // A key without a stored value reads back as its own name, which is how the test recognises a
    // cleared snapshot.
    EXPECT_EQ(g.getString("progression.snapshot"), "progression.snapshot") << "cleared, and not saved again";
    g.settle(5.0);
    EXPECT_EQ(g.canvasState(), "ResultsDone");
}

// A tile under an effect stays WAITING after its reveal and becomes COMPLETE only when the effect
// has gone.
TEST(Board, AHintedTileWaitsForItsEffectBeforeCompleting) {
    PuzzleGame g(small({CatAceLevel()}));
    g.levels.LoadPuzzle("Campaign");
    g.settle(0.3);
    BoardMgr& b = g.board();
    Tile& t = b.GetTile(0, 0);
    b.UsePowerUp2(t);  // the target tip's effect plays on the tile
    ASSERT_TRUE(t.vfx);
    g.settle(0.45);    // the reveal animation is over, the effect is not
    EXPECT_EQ(t.getState(), S::WAITING);
    g.settle(1.0);
    EXPECT_FALSE(t.vfx);
    EXPECT_EQ(t.getState(), S::COMPLETE);
}

TEST(Board, TheLastWordPulsesItsOpenTilesAfterFiveSecondsThenEveryThree) {
    // CAT and ACE: once CAT is found the open tiles (1,1) and (2,1) lie in ACE.
    PuzzleGame g(small({CatAceLevel()}));
    // The first load has no snapshot, so CAT and ACE are both open and there is no single last
    // word to outline.
    g.levels.LoadPuzzle("Campaign");
    BoardMgr& b = g.board();
    EXPECT_TRUE(b.OutlineTiles().empty()) << "two words still hold open tiles";
    g.set("progression.snapshot", "53:0:0,0;0,1;0,2::0:");
    g.levels.LoadPuzzle("Campaign");
    g.d().frame();
    // The A of ACE was uncovered by CAT, so only its C and E remain, in that order.
    std::vector<Tile*> expect{&b.GetTile(1, 1), &b.GetTile(2, 1)};
    EXPECT_EQ(b.OutlineTiles(), expect);

    // Count the pulses of (1,1) over 12 seconds of silence.
    int pulses = 0;
    std::vector<double> at;
    engine::Animator& anim = b.GetTile(1, 1).gameObject().requireComponent<engine::Animator>();
    int id = anim.onEnter("Pulse", [&] {
        ++pulses;
        at.push_back(g.d().clock().monotonic());
    });
    double start = g.d().clock().monotonic();
    // Pulses are due at about 5, 8 and 11 seconds and the next at 14, so 12.2 seconds hold exactly
    // three.
    g.settle(12.2);
    // The listener writes to local variables, so it is taken off once the count is done.
    anim.removeListener(id);
    ASSERT_EQ(pulses, 3);
    EXPECT_NEAR(at[0] - start, 5.0, 0.1);
    EXPECT_NEAR(at[1] - at[0], 3.0, 0.1);
    EXPECT_NEAR(at[2] - at[1], 3.0, 0.1);

    // A drag on the wheel stops it.
    b.OutlineEnd();
    EXPECT_FALSE(b.OutlineRunning());
}

// Revealing the gem's tile collects the gem, which would then move to another partly uncovered
// word. Here none is left, so the index becomes GEM_GONE.
TEST(Board, TheGemLeavesTheBoardWhenNoWordIsPartlyUncovered) {
    // One word: its first tile is shown at the start, the gem sits on the next.
    PuzzleGame g(small({CatAceLevel()}, {LevelJson("TEA", {{"TEA", 0, 0, 0}})}));
    g.progression.Daily.OnStart();
    g.levels.LoadPuzzle("Daily");
    BoardMgr& b = g.board();
    // Only a daily board's save data has the gem's fields; for another kind the cast gives null
    // and the test stops.
    auto* data = dynamic_cast<DailySaveData*>(b.GetSaveData());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->bonusWordIdx, 0);
    EXPECT_EQ(b.GetTile(0, 0).getState(), S::COMPLETE);
    EXPECT_TRUE(b.GetTile(0, 1)._isBonus);
    // Set directly, without a guess, so that the reveal below uncovers the last open tile of TEA.
    b.GetTile(0, 2).setState(S::COMPLETE);  // only the gem tile is left open
    b.GetTile(0, 1).Reveal(true);
    EXPECT_FALSE(b.GetTile(0, 1)._isBonus);
    EXPECT_EQ(data->numCollected, 1);
    EXPECT_EQ(data->bonusWordIdx, DailySaveData::GEM_GONE);
    EXPECT_GE(g.soundCount(Audio::Event::GET_GEM), 1);
    // A campaign board has no daily save data, so asking it for the bonus word throws bad_cast.
    EXPECT_THROW(
        {
            PuzzleGame c(small({CatAceLevel()}));
            c.levels.LoadPuzzle("Campaign");
            c.board().GetBonusWord();
        },
        std::bad_cast);
}
