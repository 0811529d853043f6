// The board's rules without a scene: the grid and its crossing cells,
// guesses and their counting, completion, the outline's choice and the daily
// gem.

#include "puzzle/model/BoardModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <typeinfo>

#include "puzzle/model/SaveData.h"

namespace {

using S = TileState;
using G = GuessResult;

const std::vector<std::string> kDictionary{"CAT", "ACE", "TEA", "EAT", "ATE", "SLATE", "STALE"};
// Handed to OnGuess as its dictionary check, so the model needs no word list of its own.
bool valid(const std::string& w) { return std::find(kDictionary.begin(), kDictionary.end(), w) != kDictionary.end(); }

// Positions are given as row, then column, the reverse of the (columns, rows) pair that BoardSize
// returns.
Word across(const char* t, int r, int c) { return Word(t, {r, c}, Word::HORIZONTAL); }
Word down(const char* t, int r, int c) { return Word(t, {r, c}, Word::VERTICAL); }

// CAT at (0,0) across, ACE at (0,1) down.
std::vector<Word> catAce() { return {across("CAT", 0, 0), down("ACE", 0, 1)}; }

// A model built without a scene. The record is made before the board, and its type decides whether
// the gem's data exists: "Daily" gives a DailySaveData, "Campaign" does not. The level ID becomes
// the second field of the saved text.
struct Board {
    BoardModel m;
    explicit Board(std::vector<Word> words, const char* type = "Campaign") {
        m.NewRecord(type);
        m.Record()->levelID = "0";
        m.Build(std::move(words));
    }
    // Lands every queued letter and completes its cell, as the view does.
    bool land(const std::vector<Cell>& cells) {
        // Complete stands before won in the expression below so that it runs for each cell; the
        // other way round, the cells after the winning one would be skipped.
        bool won = false;
        for (Cell c : cells) {
            m.Reveal(c);
            won = m.Complete(c, false) || won;
        }
        return won;
    }
};

} // namespace

TEST(BoardModel, CatAceBuildsThreeByThreeWithTheSharedCell) {
    Board b(catAce());
    EXPECT_EQ(b.m.BoardSize(), std::make_pair(3, 3));  // (columns, rows)
    EXPECT_EQ(b.m.LetterAt({0, 1}), 'A');
    EXPECT_EQ(b.m.WordsAt({0, 1}), (std::vector<int>{0, 1}));
    struct Expect {
        Cell cell;
        S state;
    } cells[] = {{{0, 0}, S::EMPTY}, {{0, 1}, S::EMPTY}, {{0, 2}, S::EMPTY}, {{1, 1}, S::EMPTY}, {{2, 1}, S::EMPTY},
                 {{1, 0}, S::OFF},   {{1, 2}, S::OFF},   {{2, 0}, S::OFF},   {{2, 2}, S::OFF}};
    for (auto& c : cells) {
        SCOPED_TRACE(BoardModel::PosAsStr(c.cell));
        EXPECT_EQ(b.m.State(c.cell), c.state);
    }
    EXPECT_EQ(b.m.OpenCells().size(), 5u);
    // Asking for a cell outside the grid throws, while asking for a word that does not exist gives
    // null.
    EXPECT_THROW(b.m.State({3, 0}), std::out_of_range);
    EXPECT_EQ(b.m.GetWord(2), nullptr);
    EXPECT_EQ(b.m.GetWord(-1), nullptr);
}

TEST(BoardModel, AVerticalWordSizesTheGridByItsEnd) {
    Board b({down("TEAL", 2, 3)});
    // TEAL starts on row 2 and covers rows 2 to 5, so six rows are needed; column 3 makes four
    // columns. The empty rows and columns before it count too.
    EXPECT_EQ(b.m.BoardSize(), std::make_pair(4, 6));  // (columns, rows)
}

TEST(BoardModel, ACrossingCellTakesTheFirstWordsLetterAndStatesOnlyRise) {
    // XEA down from CAT's T disagrees on that cell: the first word's letter stays.
    Board b({across("CAT", 0, 0), down("XEA", 0, 2)});
    EXPECT_EQ(b.m.LetterAt({0, 2}), 'T');
    b.m.Raise({0, 0}, S::COMPLETE);
    b.m.Raise({0, 0}, S::GUESSED);
    EXPECT_EQ(b.m.State({0, 0}), S::COMPLETE);
}

TEST(BoardModel, GuessesAreEvaluatedCountedAndSaved) {
    Board b(catAce());
    // The steps run in order on one board, and nothing lands between them. Cells that are merely
    // guessed are therefore enough to make the second CAT a repeat.
    struct Step {
        const char* guess;
        G result;
        int guessCount;  // after the guess
        size_t queued;   // board cells the letters fly to
        int bonusLetters;
        bool saves;
    } steps[] = {
        {"CAT", G::CORRECT_PUZZLE, 1, 3, 0, true},
        {"CAT", G::REPEAT, 1, 0, 0, false},         // its cells are guessed already
        {"XQZ", G::INCORRECT, 2, 0, 0, true},       // counted and saved
        {"TEA", G::CORRECT_BONUS, 3, 0, 3, true},   // the bonus button, once per letter
        {"TEA", G::REPEAT, 3, 0, 0, false},         // a repeated bonus word neither counts nor saves
        {"ACE", G::CORRECT_PUZZLE, 4, 3, 0, true},  // all of its cells fly, the shared one too
    };
    for (auto& s : steps) {
        SCOPED_TRACE(s.guess);
        BoardModel::GuessOutcome o = b.m.OnGuess(s.guess, valid);
        EXPECT_EQ(o.result, s.result);
        EXPECT_EQ(b.m.Record()->guessCount, s.guessCount);
        EXPECT_EQ(o.queued.size(), s.queued);
        EXPECT_EQ(o.bonusLetters, s.bonusLetters);
        EXPECT_EQ(o.saves, s.saves);
        EXPECT_EQ(o.counted, s.saves);
    }
    EXPECT_EQ(b.m.FoundBonusWords(), std::vector<std::string>{"TEA"});
    // The shared cell 0,1 is saved once although CAT and ACE both sent a letter there. TEA follows
    // as the bonus word, then 4 for the guesses that counted, out of six made.
    EXPECT_EQ(b.m.Record()->GetSaveState(53), "53:0:0,0;0,1;0,2;1,1;2,1:TEA:4:");
    EXPECT_EQ(b.m.State({0, 1}), S::GUESSED);
}

TEST(BoardModel, ARepeatOfAWordUncoveredByOthersPopsItsCompleteCells) {
    Board b(catAce());
    // CAT's cells are completed directly, as a restore would do, so the word is uncovered without
    // ever having been guessed.
    for (Cell c : {Cell{0, 0}, Cell{0, 1}, Cell{0, 2}}) b.m.Complete(c, true);
    // Taken before the guess, to show below that the repeat leaves the saved text as it was.
    std::string saved = b.m.Record()->GetSaveState(53);
    BoardModel::GuessOutcome o = b.m.OnGuess("CAT", valid);
    EXPECT_EQ(o.result, G::REPEAT);
    EXPECT_TRUE(o.queued.empty());
    EXPECT_EQ(o.pops, (std::vector<Cell>{{0, 0}, {0, 1}, {0, 2}}));
    EXPECT_FALSE(o.saves);
    EXPECT_EQ(b.m.Record()->GetSaveState(53), saved);
    // A repeated bonus word pops the bonus button.
    ASSERT_EQ(b.m.OnGuess("EAT", valid).result, G::CORRECT_BONUS);
    EXPECT_TRUE(b.m.OnGuess("EAT", valid).bonusButtonPops);
}

TEST(BoardModel, WordsAreRecordedOnceAndTheBoardIsWonOnce) {
    Board b(catAce());
    std::vector<std::pair<int, bool>> heard;
    // The handler gets the word's index and whether it was completed while restoring; both words
    // here come from guesses, so the flag is false.
    b.m.events.wordCompleted = [&](int w, bool isInit) { heard.push_back({w, isInit}); };
    EXPECT_FALSE(b.land(b.m.OnGuess("CAT", valid).queued));
    EXPECT_EQ(b.m.FoundWords(), std::vector<std::string>{"CAT"});
    EXPECT_FALSE(b.m.AnyOpen() && b.m.IsComplete());
    // ACE lands on 0,1 a second time, though CAT completed it already. That neither records CAT
    // again nor disturbs the win, which comes with 2,1.
    EXPECT_TRUE(b.land(b.m.OnGuess("ACE", valid).queued)) << "the last cell wins the board";
    EXPECT_EQ(b.m.FoundWords(), (std::vector<std::string>{"CAT", "ACE"}));
    EXPECT_EQ(heard, (std::vector<std::pair<int, bool>>{{0, false}, {1, false}}));
    EXPECT_TRUE(b.m.Completed());
    EXPECT_FALSE(b.m.Complete({0, 1}, false)) << "won once";
    EXPECT_FALSE(b.m.CheckBoardComplete());
    EXPECT_EQ(b.m.FoundWords().size(), 2u);
    EXPECT_FALSE(b.m.KeepsBonusButton(true)) << "no bonus word found";
    b.m.OnGuess("TEA", valid);
    // The button stays only if a bonus word was found and the argument is true; the checks around
    // this one take away one condition each.
    EXPECT_TRUE(b.m.KeepsBonusButton(true));
    EXPECT_FALSE(b.m.KeepsBonusButton(false)) << "a replay pays no bonus gold";
}

TEST(BoardModel, RestoringASolvedBoardWinsItDuringTheRestore) {
    Board b(catAce());
    // The result is empty if the saved tiles do not fit the board, so it is tested before use.
    auto cells = b.m.SavedCells({"0,0", "0,1", "0,2", "1,1", "", "2,1"});
    ASSERT_TRUE(cells);
    EXPECT_EQ(cells->size(), 5u) << "empty entries are skipped";
    int won = 0;
    // Complete returns true just for the cell that wins the board, so the five calls add up to 1.
    for (Cell c : *cells) won += b.m.Complete(c, true);
    EXPECT_EQ(won, 1);
    EXPECT_TRUE(b.m.Completed());
}

TEST(BoardModel, TheOutlineTakesTheFirstWordThatHoldsAllOpenCells) {
    Board b(catAce());
    EXPECT_TRUE(b.m.OutlineCells().empty()) << "two words still hold open cells";
    for (Cell c : {Cell{0, 0}, Cell{0, 1}, Cell{0, 2}}) b.m.Complete(c, true);
    // The outline leaves out 0,1: it belongs to ACE but is no longer open.
    EXPECT_EQ(b.m.OutlineCells(), (std::vector<Cell>{{1, 1}, {2, 1}}));

    // TEA and TEAL along one row: TEA's open cells lie in both.
    Board t({across("TEA", 0, 0), across("TEAL", 0, 0)});
    // With TEAL's last cell done, the three open cells lie in both words, and the outline still
    // holds each of them once.
    t.m.Raise({0, 3}, S::COMPLETE);
    EXPECT_EQ(t.m.OutlineCells().size(), 3u);
    for (Cell c : t.m.OpenCells()) t.m.Raise(c, S::REVEALED);
    EXPECT_TRUE(t.m.OutlineCells().empty()) << "nothing open, nothing pulses";
}

TEST(BoardModel, AHintTakesRandomOpenCellsAndSavesThem) {
    Board b(catAce());
    // A fixed seed makes a failure repeatable; the checks hold for any order of picks.
    b.m.Random().seed(7);
    std::vector<Cell> open = b.m.OpenCells();
    std::vector<Cell> taken;
    while (!open.empty()) {
        // TakeRandom removes the cell it returns from the list, which is what ends this loop and
        // keeps a cell from being picked twice.
        Cell c = b.m.TakeRandom(open);
        b.m.Reveal(c);
        b.m.RecordHint(c);
        taken.push_back(c);
    }
    EXPECT_EQ(taken.size(), 5u);
    EXPECT_FALSE(b.m.AnyOpen());
    EXPECT_EQ(b.m.Record()->savedTiles.size(), 5u);
    // std::unique finds only neighbouring duplicates, so the cells are sorted first.
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(std::unique(taken.begin(), taken.end()), taken.end()) << "each cell once";
}

TEST(DailyGem, ItTravelsAlongItsWordThenToAPartlyUncoveredOneThenLeaves) {
    // CAT across, ACE down through its A: the gem starts on a random word.
    Board b(catAce(), "Daily");
    DailySaveData& d = *b.m.DailyRecord();
    std::vector<Cell> placed, shown;
    b.m.events.gemPlaced = [&](Cell c) { placed.push_back(c); };
    // The model only announces the cell to show; the listener must complete it, as this one does.
    b.m.events.shownAtStart = [&](Cell c) {
        shown.push_back(c);
        b.m.Complete(c, true);
    };
    // Setting the index beforehand stands for a saved game, so no random word is chosen and no
    // first letter is given away.
    d.bonusWordIdx = 0;  // a saved gem word: CAT, nothing shown yet
    b.m.PlaceDailyGem(d);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(placed, (std::vector<Cell>{{0, 0}}));

    // Collected: it moves along CAT.
    b.m.Reveal({0, 0});
    b.m.Complete({0, 0}, false);
    // The gem's cell is completed before the gem is collected, so the search for its next place no
    // longer finds that cell open.
    b.m.CollectGem(d);
    EXPECT_EQ(d.numCollected, 1);
    EXPECT_EQ(b.m.Gem(), (Cell{0, 1}));
    // CAT uncovered: the only partly uncovered word is ACE.
    b.m.Complete({0, 1}, false);
    b.m.Complete({0, 2}, false);
    b.m.CollectGem(d);
    EXPECT_EQ(d.bonusWordIdx, 1);
    // ACE begins at 0,1, which CAT has uncovered, so the gem lands on ACE's next cell, 1,1.
    EXPECT_EQ(b.m.Gem(), (Cell{1, 1}));
    EXPECT_EQ(b.m.GetBonusWord(), "ACE");
    EXPECT_EQ(b.m.GetBonusWordCells(), (std::vector<Cell>{{0, 1}, {1, 1}, {2, 1}}));
    // Its last open cell: no partly uncovered word is left and the gem goes.
    b.m.Complete({1, 1}, false);
    // Revealing is enough here: the cell stops being open before its letter is complete, so the
    // gem finds no place left. The collection itself still counts, as the third.
    b.m.Reveal({2, 1});
    b.m.CollectGem(d);
    EXPECT_EQ(d.bonusWordIdx, DailySaveData::GEM_GONE);
    EXPECT_FALSE(b.m.Gem());
    EXPECT_EQ(d.numCollected, 3);
}

TEST(DailyGem, AFreshBoardShowsTheGemWordsFirstLetterAndSavesIt) {
    // With a single word on the board the random choice can only be word 0, so the results are
    // fixed.
    Board b({across("TEA", 0, 0)}, "Daily");
    DailySaveData& d = *b.m.DailyRecord();
    std::vector<Cell> shown;
    b.m.events.shownAtStart = [&](Cell c) {
        shown.push_back(c);
        b.m.Complete(c, true);
    };
    b.m.PlaceDailyGem(d);
    EXPECT_EQ(d.bonusWordIdx, 0);
    EXPECT_EQ(shown, (std::vector<Cell>{{0, 0}}));
    EXPECT_EQ(d.savedTiles, std::vector<std::string>{"0,0"});
    // The listener has completed 0,0 by now, so the gem sits on the second letter.
    EXPECT_EQ(b.m.Gem(), (Cell{0, 1}));

    EXPECT_TRUE(b.m.ToggleNextBonusTile(-1)) << "no word yet";
    EXPECT_FALSE(b.m.ToggleNextBonusTile(5)) << "no such word";
    // This board has a campaign record, so asking for the gem's word fails on the cast to the
    // daily record.
    Board c(catAce());
    EXPECT_THROW(c.m.GetBonusWord(), std::bad_cast);
    EXPECT_THROW(c.m.GetBonusWordCells(), std::bad_cast);
}
