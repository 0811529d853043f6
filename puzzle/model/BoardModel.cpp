/*
 * Keeps the rules and progress of one board: the grid of cells, the words over it, the found
 * words, the daily gem and the saved record. Build lays the words into cells that refer to them by
 * index; OnGuess then raises cells to GUESSED and returns an outcome for the caller to act on, and
 * Complete later finishes cells and reports finished words through events. Cell states only rise
 * until Clear or the next Build. Without a record, play goes on and nothing is saved.
 */
#include "puzzle/model/BoardModel.h"

#include <algorithm>
#include <stdexcept>
#include <typeinfo>

#include "puzzle/model/SaveData.h"

BoardModel::BoardModel() = default;
BoardModel::~BoardModel() = default;

// ---- the record -------------------------------------------------------------

void BoardModel::NewRecord(const std::string& puzzleType) {
    // Any other type leaves the current record in place.
    if (puzzleType == "Campaign") _record = std::make_unique<SaveData>();
    else if (puzzleType == "Daily") _record = std::make_unique<DailySaveData>();
}

DailySaveData* BoardModel::DailyRecord() const { return dynamic_cast<DailySaveData*>(_record.get()); }

// ---- building ---------------------------------------------------------------

void BoardModel::Clear() {
    _words.clear();
    _cells.clear();
    _cols = _rows = 0;
    _foundWords.clear();
    _foundBonusWords.clear();
    _gem.reset();
    _completed = false;
}

void BoardModel::Build(std::vector<Word> words) {
    // Bonus words restored before the level was ready stay found.
    std::vector<std::string> bonus = std::move(_foundBonusWords);
    // Clear empties the bonus list too, which is why it is moved out before and put back after.
    Clear();
    _foundBonusWords = std::move(bonus);
    _words = std::move(words);
    for (const Word& w : _words) {
        // EndPos is the last cell itself, so a word ending at row 2, column 6 needs 3 rows and 7
        // columns.
        _cols = std::max(_cols, w.EndPos().second + 1);
        _rows = std::max(_rows, w.EndPos().first + 1);
    }
    _cells.assign(static_cast<size_t>(_rows) * static_cast<size_t>(_cols), CellData{});
    for (int i = 0; i < NumWords(); ++i) {
        const Word& w = _words[static_cast<size_t>(i)];
        for (Cell c : CellsOf(w)) {
            CellData& d = at(c);
            if (std::find(d.words.begin(), d.words.end(), i) == d.words.end()) d.words.push_back(i);
            // The first word sets a crossing's letter; later words only add their index to the
            // cell.
            if (d.letter) continue;
            d.letter = w.LetterAt(c.first, c.second);
            d.state = std::max(d.state, TileState::EMPTY);
        }
    }
}

// ---- reading ----------------------------------------------------------------

const BoardModel::CellData& BoardModel::at(Cell c) const {
    if (!InGrid(c.first, c.second))
        throw std::out_of_range("no tile at " + std::to_string(c.first) + "," + std::to_string(c.second));
    // Cells lie row by row: with 7 columns, cell (2,3) is at 2 * 7 + 3 = 17.
    return _cells[static_cast<size_t>(c.first) * static_cast<size_t>(_cols) + static_cast<size_t>(c.second)];
}

BoardModel::CellData& BoardModel::at(Cell c) {
    return const_cast<CellData&>(static_cast<const BoardModel&>(*this).at(c));
}

// The pointer leads into _words and is void after the next Build or Clear.
const Word* BoardModel::GetWord(int idx) const {
    if (idx < 0 || idx >= NumWords()) return nullptr;
    return &_words[static_cast<size_t>(idx)];
}

void BoardModel::Raise(Cell c, TileState s) {
    CellData& d = at(c);
    d.state = std::max(d.state, s);
}

std::vector<Cell> BoardModel::CellsOf(const Word& word) const {
    std::vector<Cell> out;
    auto [r0, c0] = word.StartPos();
    auto [r1, c1] = word.EndPos();
    // Both ends are included: (1,2) to (1,5) gives four cells. For a word along one row or column,
    // one of the loops runs just once.
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) out.push_back({r, c});
    return out;
}

std::vector<Cell> BoardModel::CellsOf(int wordIdx) const {
    const Word* w = GetWord(wordIdx);
    return w ? CellsOf(*w) : std::vector<Cell>{};
}

// Lists EMPTY cells only, row by row; a GUESSED cell, its letter still on the way, no longer
// counts as open.
std::vector<Cell> BoardModel::OpenCells() const {
    std::vector<Cell> out;
    for (int r = 0; r < _rows; ++r)
        for (int c = 0; c < _cols; ++c)
            if (State({r, c}) == TileState::EMPTY) out.push_back({r, c});
    return out;
}

bool BoardModel::AnyOpen() const {
    return std::any_of(_cells.begin(), _cells.end(), [](const CellData& d) { return d.state == TileState::EMPTY; });
}

// An empty grid passes this test, so CheckBoardComplete rules it out separately.
bool BoardModel::IsComplete() const {
    return std::all_of(_cells.begin(), _cells.end(), [](const CellData& d) {
        return d.state == TileState::COMPLETE || d.state == TileState::OFF;
    });
}

// ---- guesses ----------------------------------------------------------------

BoardModel::GuessOutcome BoardModel::OnGuess(const std::string& guess,
                                             const std::function<bool(const std::string&)>& isValidWord) {
    GuessOutcome o;
    for (int i = 0; i < NumWords(); ++i)
        if (_words[static_cast<size_t>(i)].Text() == guess) {
            o.wordIdx = i;
            break;
        }

    if (o.wordIdx >= 0) {
        std::vector<Cell> cells = CellsOf(o.wordIdx);
        bool isNew = false;
        for (Cell c : cells)
            if (State(c) == TileState::EMPTY) {
                Raise(c, TileState::GUESSED);
                // Saved at the guess rather than at the landing, so a letter still in flight is
                // already in the record.
                if (_record) _record->SaveTile(c);
                isNew = true;
            }
        // One EMPTY cell is enough to make the word new. A word whose cells were all uncovered by
        // crossings or hints is a REPEAT, which leaves guessCount alone and asks for no save.
        if (isNew) {
            o.queued = cells;  // cells already shown too: every letter flies
        } else {
            for (Cell c : cells)
                if (State(c) == TileState::COMPLETE) o.pops.push_back(c);
            o.result = GuessResult::REPEAT;
            return o;
        }
        o.result = GuessResult::CORRECT_PUZZLE;
        o.counted = o.saves = true;
        if (_record) ++_record->guessCount;
        return o;
    }

    bool already = std::find(_foundBonusWords.begin(), _foundBonusWords.end(), guess) != _foundBonusWords.end();
    o.bonusButtonPops = already;
    // Asked only for guesses that are not board words. A rejected guess still adds to guessCount,
    // while a repeated bonus word below does not.
    if (!isValidWord(guess)) {
        o.result = GuessResult::INCORRECT;
        o.counted = o.saves = true;
        if (_record) ++_record->guessCount;
        return o;
    }
    if (already) {
        o.result = GuessResult::REPEAT;
        return o;
    }
    _foundBonusWords.push_back(guess);
    o.result = GuessResult::CORRECT_BONUS;
    o.bonusLetters = static_cast<int>(guess.size());
    o.counted = o.saves = true;
    if (_record) {
        ++_record->guessCount;
        _record->SaveBonusWord(guess);
    }
    return o;
}

// Rebuilds the list from the record, dropping empty and double entries; with no record it ends up
// empty.
void BoardModel::RestoreBonusWords() {
    _foundBonusWords.clear();
    if (!_record) return;
    for (const std::string& w : _record->savedBonusWords)
        if (!w.empty() && std::find(_foundBonusWords.begin(), _foundBonusWords.end(), w) == _foundBonusWords.end())
            _foundBonusWords.push_back(w);
}

// ---- a cell's progress ------------------------------------------------------

bool BoardModel::Reveal(Cell c) {
    Raise(c, TileState::REVEALED);
    // Only tells whether the gem sits here; taking it is left to CollectGem.
    return HasGem(c);
}

bool BoardModel::WordDone(int wordIdx) const {
    std::vector<Cell> cells = CellsOf(wordIdx);
    // An index without a word has no cells and so counts as done; Complete passes only indices
    // stored in a cell.
    return std::all_of(cells.begin(), cells.end(), [&](Cell c) { return State(c) == TileState::COMPLETE; });
}

bool BoardModel::Complete(Cell c, bool isInit) {
    Raise(c, TileState::COMPLETE);
    // Loops over a copy, so the range stays intact while wordCompleted handlers run.
    for (int w : std::vector<int>(WordsAt(c))) {
        const std::string& text = _words[static_cast<size_t>(w)].Text();
        // A word is recorded once, however often its cells pop.
        if (WordDone(w) && std::find(_foundWords.begin(), _foundWords.end(), text) == _foundWords.end()) {
            // Recorded before the event, so a handler that leads back into Complete does not
            // report the word twice.
            _foundWords.push_back(text);
            if (events.wordCompleted) events.wordCompleted(w, isInit);
        }
    }
    return CheckBoardComplete();
}

// Returns true once per build: _completed blocks later calls until Clear resets it.
bool BoardModel::CheckBoardComplete() {
    if (_completed || _cells.empty() || !IsComplete()) return false;
    _completed = true;
    return true;
}

// ---- the saved board --------------------------------------------------------

std::optional<Cell> BoardModel::ParseSavedTile(std::string_view entry) {
    // Saved cells are small: four digits cover any board the content allows.
    constexpr size_t kMaxDigits = 4;
    auto number = [](std::string_view s) -> std::optional<int> {
        // The length limit keeps the value at 9999 or less, so the sum below cannot overflow an
        // int.
        if (s.empty() || s.size() > kMaxDigits) return std::nullopt;
        int v = 0;
        for (char ch : s) {
            if (ch < '0' || ch > '9') return std::nullopt;
            v = v * 10 + (ch - '0');
        }
        return v;
    };
    // Reads back what PosAsStr writes: "3,12" gives row 3, column 12. "3,", "-1,2" and "3,1,2" are
    // refused, since each part must be digits alone.
    size_t comma = entry.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    auto row = number(entry.substr(0, comma));
    auto col = number(entry.substr(comma + 1));
    if (!row || !col) return std::nullopt;
    return Cell{*row, *col};
}

std::string BoardModel::PosAsStr(Cell c) { return std::to_string(c.first) + "," + std::to_string(c.second); }

std::optional<std::vector<Cell>> BoardModel::SavedCells(const std::vector<std::string>& entries) const {
    std::vector<Cell> out;
    for (const std::string& e : entries) {
        if (e.empty()) continue;
        std::optional<Cell> c = ParseSavedTile(e);
        // One bad entry refuses the whole list. The grid test comes before State reads the cell,
        // and an OFF cell holds no letter that could have been saved.
        if (!c || !InGrid(c->first, c->second) || State(*c) == TileState::OFF) return std::nullopt;
        out.push_back(*c);
    }
    return out;
}

std::optional<std::vector<Cell>> BoardModel::CheckSavedBoard() {
    if (!_record) return std::vector<Cell>{};
    std::optional<std::vector<Cell>> cells = SavedCells(_record->savedTiles);
    if (!cells) {
        // After the reset the bonus words in memory are rebuilt too, so that they match the record
        // again.
        _record->Reset();
        RestoreBonusWords();
    }
    return cells;
}

// ---- the daily gem ----------------------------------------------------------

bool BoardModel::ToggleNextBonusTile(int wordIdx) {
    const Word* w = GetWord(wordIdx);
    // A negative index means there is no gem to place, and true ends MoveGemOn's loop; an index
    // past the last word gives false, so another word is chosen.
    if (!w) return wordIdx < 0;
    for (Cell c : CellsOf(*w))
        if (State(c) == TileState::EMPTY) {
            _gem = c;
            if (events.gemPlaced) events.gemPlaced(c);
            return true;
        }
    return false;
}

int BoardModel::GetNextBonusWordIdx() {
    std::vector<int> candidates;
    for (int i = 0; i < NumWords(); ++i) {
        bool open = false, uncovered = false;
        for (Cell c : CellsOf(i)) {
            if (State(c) == TileState::EMPTY) open = true;
            else uncovered = true;
        }
        // Only partly uncovered words qualify, so the result can be -1 while untouched words
        // remain.
        if (open && uncovered) candidates.push_back(i);
    }
    if (candidates.empty()) return -1;
    std::uniform_int_distribution<size_t> pick(0, candidates.size() - 1);
    return candidates[pick(_rng)];
}

void BoardModel::PlaceDailyGem(DailySaveData& data) {
    if (_words.empty() || _cells.empty()) return;
    if (data.bonusWordIdx == DailySaveData::GEM_NOT_PLACED) {
        std::uniform_int_distribution<int> pick(0, NumWords() - 1);
        data.bonusWordIdx = pick(_rng);
        Cell first = CellsOf(data.bonusWordIdx).front();
        if (State(first) == TileState::EMPTY) {
            // A shownAtStart handler has to raise the cell itself, or MoveGemOn below finds it
            // still EMPTY and puts the gem on it.
            if (events.shownAtStart) events.shownAtStart(first);
            else Complete(first, true);
            data.SaveTile(first);
        }
    }
    // A restored gem word that is already uncovered hands the gem on.
    MoveGemOn(data);
}

// The collected cell must already be past EMPTY, or the gem would land on it again. _gem is
// cleared first because MoveGemOn may find no new place.
void BoardModel::CollectGem(DailySaveData& data) {
    _gem.reset();
    ++data.numCollected;
    MoveGemOn(data);
}

void BoardModel::MoveGemOn(DailySaveData& data) {
    // Runs at most one replacement: a word from GetNextBonusWordIdx has an EMPTY cell, so the next
    // try succeeds, and GEM_GONE has to be negative to end the loop with no gem.
    while (!ToggleNextBonusTile(data.bonusWordIdx)) {
        const int next = GetNextBonusWordIdx();
        data.bonusWordIdx = next >= 0 ? next : DailySaveData::GEM_GONE;
    }
}

std::string BoardModel::GetBonusWord() const {
    DailySaveData* d = DailyRecord();
    // Asking without a daily record is an error, while a gem that is gone just gives an empty
    // text.
    if (!d) throw std::bad_cast();
    const Word* w = GetWord(d->bonusWordIdx);
    return w ? w->Text() : std::string();
}

std::vector<Cell> BoardModel::GetBonusWordCells() const {
    DailySaveData* d = DailyRecord();
    if (!d) throw std::bad_cast();
    return CellsOf(d->bonusWordIdx);
}

// ---- hints ------------------------------------------------------------------

std::vector<Cell> BoardModel::OutlineCells() const {
    std::vector<Cell> open = OpenCells();
    if (open.empty()) return {};
    for (const Word& w : _words) {
        std::vector<Cell> cells = CellsOf(w);
        // The hint applies only when a single word covers every open cell. With (0,3) and (0,4)
        // open, a word from (0,0) to (0,4) qualifies; one more open cell at (2,1) outside it
        // leaves nothing to outline.
        bool all = std::all_of(open.begin(), open.end(),
                               [&](Cell c) { return std::find(cells.begin(), cells.end(), c) != cells.end(); });
        if (all) return open;
    }
    return {};
}

Cell BoardModel::TakeRandom(std::vector<Cell>& open) {
    // open must not be empty, as size() - 1 would wrap around. The chosen cell is erased, so
    // repeated calls on one list give different cells.
    std::uniform_int_distribution<size_t> pick(0, open.size() - 1);
    size_t k = pick(_rng);
    Cell c = open[k];
    open.erase(open.begin() + static_cast<std::ptrdiff_t>(k));
    return c;
}

void BoardModel::RecordHint(Cell c) {
    // Writes to the record only; the cell's state is not changed here.
    if (_record) _record->SaveTile(c);
}
