#pragma once
// BoardModel — the rules of one puzzle's board, with no scene behind it: the
// level's words and the grid of cells they cover, how far each cell is
// uncovered, what a spelled word means, when words and the board are
// complete, the bonus words, the daily gem, the outline hint's choice, what a
// hint uncovers, and the saved-board record the board keeps.
//
//   BoardModel m;
//   m.NewRecord("Campaign");
//   m.Build(level.words);                     // CAT (0,0) across, ACE (0,1) down
//   auto o = m.OnGuess("CAT", isValidWord);   // CORRECT_PUZZLE, o.queued = its 3 cells
//   for (Cell c : o.queued) { m.Reveal(c); m.Complete(c); }
//
// BoardMgr is its view: it makes one tile object per cell, animates what the
// model decides, and hears the model's events (a gem placed, a cell shown at
// once, a word finished, the board won).
//
// A cell's state only rises: OFF (no word) → EMPTY (letter hidden) → GUESSED
// (its word was found; a letter is on its way) → REVEALED (the letter landed)
// → WAITING (a hint's effect still plays on it) → COMPLETE (letter shown).

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "content/Word.h"

class SaveData;
class DailySaveData;

enum class TileState { OFF = 0, EMPTY = 1, GUESSED = 2, REVEALED = 3, WAITING = 4, COMPLETE = 5 };
enum class GuessResult { NONE = 0, INCORRECT = 1, REPEAT = 2, CORRECT_PUZZLE = 3, CORRECT_BONUS = 4 };

// A cell of the grid: (row, column).
using Cell = Word::Position;

class BoardModel {
public:
    // What the model tells its view. Each may be empty.
    struct Events {
        // The daily gem now sits on this cell.
        std::function<void(Cell)> gemPlaced;
        // The rules show this cell at once (the daily gem word's first letter).
        // The view shows it and reports it complete (ShowAtStart).
        std::function<void(Cell)> shownAtStart;
        // A word's cells are all complete (isInit: while a saved board is restored).
        std::function<void(int wordIdx, bool isInit)> wordCompleted;
    };
    Events events;

    // What one guess did.
    struct GuessOutcome {
        GuessResult result = GuessResult::NONE;
        int wordIdx = -1;              // the board word guessed, new or repeated
        std::vector<Cell> queued;      // a new board word: every cell, first letter first
        std::vector<Cell> pops;        // a repeated board word: its complete cells
        int bonusLetters = 0;          // a new bonus word: letters flying to the bonus button
        bool bonusButtonPops = false;  // the guess is a bonus word found before
        bool counted = false;          // added to the record's guess count
        bool saves = false;            // the board is to be saved
    };

    BoardModel();
    ~BoardModel();
    BoardModel(const BoardModel&) = delete;
    BoardModel& operator=(const BoardModel&) = delete;

    // ---- the saved-board record ----
    // A fresh record for the playlist: SaveData for "Campaign", DailySaveData
    // for "Daily"; any other type keeps the previous record.
    void NewRecord(const std::string& puzzleType);
    SaveData* Record() const { return _record.get(); }
    DailySaveData* DailyRecord() const;

    // ---- building ----
    // The grid for these words: columns = largest end column + 1, rows =
    // largest end row + 1; a crossing cell takes its letter from the first
    // word through it; every covered cell is EMPTY, the rest OFF.
    void Build(std::vector<Word> words);
    void Clear();
    bool Built() const { return !_cells.empty(); }

    // ---- reading ----
    const std::vector<Word>& Words() const { return _words; }
    int NumWords() const { return static_cast<int>(_words.size()); }
    const Word* GetWord(int idx) const;
    std::pair<int, int> BoardSize() const { return {_cols, _rows}; }  // (columns, rows)
    bool InGrid(int row, int col) const { return row >= 0 && col >= 0 && row < _rows && col < _cols; }
    // std::out_of_range outside the grid.
    char LetterAt(Cell c) const { return at(c).letter; }
    const std::vector<int>& WordsAt(Cell c) const { return at(c).words; }
    TileState State(Cell c) const { return at(c).state; }
    // Keeps the larger of the current and the new state.
    void Raise(Cell c, TileState s);
    std::vector<Cell> CellsOf(int wordIdx) const;
    std::vector<Cell> CellsOf(const Word& word) const;
    // Every EMPTY cell, row by row, left to right.
    std::vector<Cell> OpenCells() const;
    bool AnyOpen() const;
    // Every cell COMPLETE or OFF.
    bool IsComplete() const;
    // True once the board was won (it is won once).
    bool Completed() const { return _completed; }
    // Once no cell is open, the bonus-word button stays (for its gold) only
    // on a first attempt of a level with bonus words found.
    bool KeepsBonusButton(bool firstAttempt) const { return firstAttempt && !_foundBonusWords.empty(); }

    // ---- guesses ----
    // Evaluates one spelled word (upper case). Board words come first, in
    // level order; any other word the word list holds is a bonus word. New
    // board words, new bonus words and invalid words are counted in the
    // record; repeats are not counted and not saved.
    GuessOutcome OnGuess(const std::string& guess, const std::function<bool(const std::string&)>& isValidWord);
    const std::vector<std::string>& FoundWords() const { return _foundWords; }
    const std::vector<std::string>& FoundBonusWords() const { return _foundBonusWords; }
    // The record's saved bonus words become the found ones (non-empty, once each).
    void RestoreBonusWords();

    // ---- a cell's progress ----
    // The letter landed or a hint uncovered it: REVEALED. True when the cell
    // carried the daily gem (the view collects it: CollectGem).
    bool Reveal(Cell c);
    // The cell is COMPLETE: records the words it finished and reports whether
    // the board was won by it (true once).
    bool Complete(Cell c, bool isInit);
    // A cell with no word through it (the bonus button) completing: only the
    // board check.
    bool CheckBoardComplete();

    // ---- the saved board ----
    // "row,column": two decimal numbers of at most four digits each, nothing else.
    static std::optional<Cell> ParseSavedTile(std::string_view entry);
    static std::string PosAsStr(Cell c);
    // The cells of saved tile entries, checked whole: every non-empty entry
    // must name a cell a word covers. nullopt when any does not.
    std::optional<std::vector<Cell>> SavedCells(const std::vector<std::string>& entries) const;
    // The record's saved tiles, checked whole against the built board (the
    // step between reading a saved board and showing it). When one does not
    // fit, the record starts fresh, the found bonus words with it, and
    // nullopt is returned: the caller says so once and shows nothing.
    //   m.NewRecord("Campaign"); m.Record()->levelID = "0";
    //   m.Record()->LoadFromText(text, 53); m.Build(words);
    //   if (auto cells = m.CheckSavedBoard()) for (Cell c : *cells) m.Complete(c, true);
    std::optional<std::vector<Cell>> CheckSavedBoard();

    // ---- the daily gem ----
    bool HasGem(Cell c) const { return _gem && *_gem == c; }
    std::optional<Cell> Gem() const { return _gem; }
    // The gem goes to the first EMPTY cell of the word (true); false when the
    // word has none; for an index naming no word, true when it is negative.
    bool ToggleNextBonusTile(int wordIdx);
    // A random partly uncovered word (some cell EMPTY, some past EMPTY); -1 for none.
    int GetNextBonusWordIdx();
    // Start of a daily board: without a gem word, one is chosen at random and
    // its first letter shown and saved; then the gem goes on its next EMPTY
    // cell, or moves on.
    void PlaceDailyGem(DailySaveData& data);
    // A gem was collected: counted, then it moves along its word, or to
    // another partly uncovered word, or leaves the board.
    void CollectGem(DailySaveData& data);
    // The gem stays on its word while that word has a hidden letter, else
    // moves to another half-uncovered word, else is gone.
    void MoveGemOn(DailySaveData& data);
    // The gem word and its cells (std::bad_cast on a campaign board).
    std::string GetBonusWord() const;
    std::vector<Cell> GetBonusWordCells() const;

    // ---- hints ----
    // The EMPTY cells when one word (the first in level order) holds them
    // all; empty otherwise.
    std::vector<Cell> OutlineCells() const;
    // Takes one of `open` uniformly at random out of it.
    Cell TakeRandom(std::vector<Cell>& open);
    // A hint uncovered the cell: it is saved in the record.
    void RecordHint(Cell c);

    // The random source of the board's rules (and of its effects' looks).
    std::mt19937& Random() { return _rng; }

private:
    struct CellData {
        char letter = 0;
        TileState state = TileState::OFF;
        std::vector<int> words;  // indices into _words, in the order added
    };
    const CellData& at(Cell c) const;
    CellData& at(Cell c);
    bool WordDone(int wordIdx) const;

    std::vector<Word> _words;
    int _cols = 0, _rows = 0;
    std::vector<CellData> _cells;  // [row * columns + col]
    std::vector<std::string> _foundWords;
    std::vector<std::string> _foundBonusWords;  // a set kept in the order found
    std::optional<Cell> _gem;
    bool _completed = false;
    std::unique_ptr<SaveData> _record;
    std::mt19937 _rng{std::random_device{}()};
};
