/*
 * Connects one puzzle's rules, kept in a BoardModel, to the scene that shows them. LoadPuzzle
 * resets the last board, reads the saved record and builds the tiles once the levels are ready.
 * Guesses pass through the model, whose outcome becomes animation triggers and a queue of tiles
 * for the presentation to reveal. Tiles report back through signals, the model through events, and
 * a completed tile can end in the win handling. Hints skip the queue and reveal tiles directly.
 * The board, tiles and saved points share the model's current record, so that record must exist
 * before the build.
 */
#include "ui/TutorialMoments.h"
#include "puzzle/BoardMgr.h"
#include "puzzle/ReadableTheme.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <typeinfo>

#include "account/AccountManager.h"
#include "content/Level.h"
#include "content/LevelMgr.h"
#include "content/Region.h"
#include "content/WordListMgr.h"
#include "core/Convert.h"
#include "core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/anim/Animator.h"
#include "engine/scene/anim/ParticleEmitter.h"
#include "engine/scene/ui/GridLayoutGroup.h"
#include "engine/tasks/Task.h"
#include "puzzle/EffectVariables.h"
#include "puzzle/PlayerProgression.h"
#include "puzzle/PowerUpButton.h"
#include "puzzle/PuzzleServices.h"
#include "puzzle/StarSlider.h"
#include "events/EventsManager.h"
#include "events/TournamentStarCounter.h"
#include "ui/FlyingGold.h"

using engine::GameObject;
using engine::Ref;

namespace {

// Telemetry gets a playlist name for these two types and null for other puzzle types.
Pellix::Value playlistValue(const std::string& puzzleType) {
    if (puzzleType == "Campaign" || puzzleType == "Daily") return Pellix::Value(puzzleType);
    return Pellix::Value(nullptr);
}

} // namespace

// ---- lifecycle --------------------------------------------------------------

void BoardMgr::awake() {
    _bonusWords = world().find("BonusWords");
    _canvas = world().find("CanvasMgr");
    BindBonusTile();
    // The model's events: the gem moves, the rules show a letter at once.
    Ref<BoardMgr> self(this);
    // The handlers hold a Ref rather than a bare pointer and test it on each call, so an event
    // that comes after the board is gone does nothing.
    _model.events.gemPlaced = [self](Cell c) {
        if (BoardMgr* b = self.get()) b->GetTile(c.first, c.second).ToggleBonus(true, false);
    };
    _model.events.shownAtStart = [self](Cell c) {
        if (BoardMgr* b = self.get()) b->GetTile(c.first, c.second).StartRevealed();
    };
    // Outside a restore, a finished word is reported to the tutorial, and
    // on a tournament board a star rises from it to the header's counter.
    _model.events.wordCompleted = [self](int wordIdx, bool isInit) {
        BoardMgr* b = self.get();
        if (!b || isInit) return;
        if (const Word* w = b->GetWord(wordIdx)) TutorialMoments::Report("onWordMatched", w->Text());
        if (b->_isTournament) b->ShowTournamentStar(wordIdx);
    };
}

// One set of handlers serves the grid tiles and the bonus-word button's tile. The handlers that
// care about the difference ask IsBoardTile.
Tile::Signals BoardMgr::TileSignals() {
    Ref<BoardMgr> self(this);
    Tile::Signals s;
    s.completed = [self](Tile& t, bool isInit) {
        if (BoardMgr* b = self.get()) b->CheckForCompletion(t, isInit);
    };
    s.revealed = [self](Tile& t, bool fromGuess) {
        if (BoardMgr* b = self.get()) b->OnTileRevealed(t, fromGuess);
    };
    s.tapped = [self](Tile& t) {
        if (BoardMgr* b = self.get()) b->OnTileTapped(t);
    };
    return s;
}

// The bonus tile belongs to no cell, so it is bound without a model and just sends signals.
void BoardMgr::BindBonusTile() {
    if (Tile* bt = BonusTile()) bt->Bind(nullptr, TileSignals());
}

// The bonus tile sends this signal too. IsBoardTile is tested first so that its row and column are
// not taken for a cell that holds the gem.
void BoardMgr::OnTileRevealed(Tile& tile, bool fromGuess) {
    if (IsBoardTile(tile) && _model.HasGem(tile.GetCell())) CollectBonusTile(tile, fromGuess);
}

void BoardMgr::OnTileTapped(Tile& tile) {
    if (_mode == MODE::POWER_UP_2) TryUsePowerUp2(tile);
}

void BoardMgr::onDestroy() { OutlineEnd(); }

void BoardMgr::update() {
    // The target mode's panel (its cancel button) shows while a tile is chosen.
    // Looked up once, not by name every frame.
    if (!_targetPanel) _targetPanel = engine::Ref<GameObject>(world().find("TargetModePanel"));
    if (GameObject* panel = _targetPanel.get())
        if (panel->activeSelf() != (_mode == MODE::POWER_UP_2)) panel->setActive(_mode == MODE::POWER_UP_2);
    // A window that changes shape changes the board's area: fit again.
    if (_scalePending || _tileRefs.empty()) return;
    // Skipped while a fit is pending, because the new grid has not been laid out yet and its size
    // would give a wrong scale.
    engine::Vec2 area = rectTransform().size();
    if (area.x != _lastAreaSize.x || area.y != _lastAreaSize.y) ScaleToArea();
}

// Falls back to a lookup by name when the Ref from awake is empty. Callers must still handle
// nullptr.
engine::Animator* BoardMgr::CanvasAnimator() const {
    GameObject* c = _canvas.get();
    if (!c) c = world().find("CanvasMgr");
    return c ? c->getComponent<engine::Animator>() : nullptr;
}

GameObject* BoardMgr::TileMgrObject() const {
    if (GameObject* t = gameObject().find("TileMgr")) return t;
    return world().find("TileMgr");
}

Tile* BoardMgr::BonusTile() const {
    GameObject* b = _bonusWords.get();
    if (!b) b = world().find("BonusWords");
    return b ? b->getComponent<Tile>() : nullptr;
}

// 0 stands for a puzzle type that has no progression.
int BoardMgr::CurrentLevelNumber() const {
    if (BaseProgression* p = PuzzleServices::Progression().GetType(_puzzleType)) return p->CurrentLevel();
    return 0;
}

// ---- loading ----------------------------------------------------------------

void BoardMgr::DestroyTiles() {
    // Tiles are unbound before they are destroyed and before the model is cleared, so that a tile
    // on its way out is no longer tied to the board's state.
    for (auto& r : _tileRefs)
        if (Tile* t = r.get()) t->Unbind();
    if (GameObject* tm = TileMgrObject())
        for (auto& child : tm->children()) world().destroy(child.get());
    _tileRefs.clear();
    _model.Clear();
}

// The order matters: the old tiles, hint and queue go first, then the record is made and filled
// from the account, and then the board is built from it. The closing SaveBoard writes the fresh
// state and, through OutlineStart, also starts the hint's timer.
void BoardMgr::LoadPuzzle(const std::string& puzzleType) {
    _boardID = Pellix::Convert::compactGuid();
    DestroyTiles();
    OutlineEnd();
    _queuedTiles.clear();
    _mode = MODE::NORMAL;
    // This tile is found by name, not made by BuildBoard, so letters queued on it for the last
    // board have to be cleared by hand.
    if (Tile* bt = BonusTile()) bt->_queuedLetters.clear();

    engine::Animator* canvas = CanvasAnimator();
    // The tournament flag is read from the canvas animator once per load, so it must be set there
    // before LoadPuzzle is called.
    _isTournament = canvas && canvas->getBoolOrWarn("IsTournament", false);
    _puzzleType = puzzleType;

    _model.NewRecord(puzzleType);
    if (SaveData* record = _model.Record()) {
        if (BaseProgression* p = PuzzleServices::Progression().GetType(puzzleType)) record->levelID = p->LevelID();
        record->LoadFromText(SavedText(record->ProgressionKey()), PuzzleServices::Get().clientVersion);
        // Points saved for a run that has ended, or for another puzzle
        // type, are dropped here.
        _eventData.Load(EventsManager::Current(), puzzleType, record->eventSaveData);
    } else {
        _eventData.Clear();
    }

    Ref<BoardMgr> self(this);
    // Guards against a second load that starts before the levels are ready. If load 1 is still
    // waiting when load 2 raises the serial to 2, the callback of load 1 compares 2 with 1 and
    // builds nothing.
    int serial = ++_buildSerial;
    PuzzleServices::Levels().OnReady([self, serial](LevelMgr& lm) {
        BoardMgr* b = self.get();
        if (b && b->_buildSerial == serial) b->BuildBoard(lm);
    });

    _model.RestoreBonusWords();
    // Fired for a count of zero as well, so that a counter still showing the last board's number
    // is reset.
    OnBonusWordFound.fire(static_cast<int>(_model.FoundBonusWords().size()));

    _bonusButton = world().find("BonusWords");
    _bonusWords = _bonusButton;
    BindBonusTile();
    _tournamentCounter = world().find("Header_Middle/Panel/Tournament");

    // The header's tournament counter and daily star slider; the record
    // places the daily gem.
    if (TournamentStarCounter* counter = TournamentStarCounter::Find(world()))
        counter->Initialize(_eventData.GetHighScore(), _eventData.GetLBKeys());
    if (SaveData* record = _model.Record()) record->InitializeExtraData(_model);
    if (auto* daily = dynamic_cast<DailySaveData*>(_model.Record()))
        if (StarSlider* slider = StarSlider::Find(world())) slider->Initialize(daily->numCollected, _model.NumWords());
    SaveBoard();
}

// Builds the model from the level, makes one tile per cell, gives the tiles their words and
// colours, and then reveals the saved ones. Throws std::logic_error when the scene has no tile
// parent or the template has no Tile.
void BoardMgr::BuildBoard(LevelMgr& levelMgr) {
    const Level& level = levelMgr.GetLevel(_puzzleType);
    _model.Build(level.words);
    _levelVersion = level.version;
    auto [cols, rows] = _model.BoardSize();

    GameObject* tileMgr = TileMgrObject();
    if (!tileMgr) throw std::logic_error("BoardMgr: no \"TileMgr\" object for the tiles");
    if (auto* grid = tileMgr->getComponent<engine::GridLayoutGroup>()) grid->columns = std::max(cols, 1);
    // Drops the scale fitted to the previous board. ScaleToArea sets a new one after the layout.
    tileMgr->rect().scale = {1, 1};
    // Sized before the tiles are made, since GetTile refuses to answer while this list does not
    // match the model's grid.
    _tileRefs.assign(static_cast<size_t>(rows * cols), nullptr);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            GameObject* o = world().instantiate(_tileTemplate, tileMgr);
            o->setName("Tile_" + std::to_string(r) + "_" + std::to_string(c));
            Tile* t = o->getComponent<Tile>();
            if (!t) throw std::logic_error("BoardMgr: the tile template \"" + _tileTemplate + "\" has no Tile");
            t->_row = r;
            t->_col = c;
            t->Bind(&_model, TileSignals());
            // Cells are stored row by row: with 5 columns, row 2 and column 3 give index 2 * 5 + 3
            // = 13. GetTile and IsBoardTile use the same formula.
            _tileRefs[static_cast<size_t>(r * cols + c)] = t;
        }

    const Region* region = level.region;
    _colorTheme = engine::Color::white();
    _darkMode = false;
    if (region) {
        _colorTheme = ReadableTheme(region->colorTheme);
        _darkMode = region->IsDark();
    }
    // Goes by word, not by cell: a tile where two words cross is initialized once for each of
    // them, and a cell outside the words is left as it was made.
    for (const Word& w : _model.Words())
        for (Cell c : _model.CellsOf(w)) GetTile(c.first, c.second).Initialize(w, c.first, c.second, _colorTheme, _darkMode);

    // Saved tiles are revealed after the loop above, because they need their word and colours
    // first.
    for (Cell c : RestorableCells()) GetTile(c.first, c.second).StartRevealed();
    if (_model.Completed()) CheckOpenTiles();

    // The grid is laid out at the end of this frame; fit it to the board's
    // area on the second frame from now.
    _scalePending = true;
    Ref<BoardMgr> self(this);
    static const char kScaleTag = 0;
    // The subscription is identified by this board and the address of kScaleTag. The value of the
    // tag does not matter.
    PuzzleServices::Update().on(Pellix::EventBus<std::string>::Cb(this, &kScaleTag, [self](const std::string&) {
                                    if (BoardMgr* b = self.get()) b->ScaleToArea();
                                }),
                                true, 1);

    Pellix::Document f;
    f.set("BoardID", _boardID ? Pellix::Value(*_boardID) : Pellix::Value(nullptr));
    f.set("LevelID", CurrentLevelNumber());
    f.set("Version", _levelVersion);
    f.set("LevelKey", _model.Record() ? Pellix::Value(_model.Record()->levelID) : Pellix::Value(nullptr));
    f.set("Playlist", playlistValue(_puzzleType));
    PuzzleServices::WriteEvent("BoardInit", f);
}

std::string BoardMgr::SavedText(const std::string& key) {
    const Pellix::Value& v = PuzzleServices::Account().GetValue(key);
    if (v.isNull()) return {};
    // An absent value gives the empty text silently, while a value of the wrong type is logged.
    // The caller treats both as having no save.
    if (v.isString()) return v.asString();
    Pellix::Log::Warning("the saved board \"" + key + "\" is not a text; the level starts fresh");
    return {};
}

std::vector<Cell> BoardMgr::RestorableCells() {
    // Counted before the check: if the save is rejected after bonus words were already announced,
    // the listeners are told to go back to 0.
    size_t bonusWords = _model.FoundBonusWords().size();
    if (auto cells = _model.CheckSavedBoard()) return *cells;
    SaveData* record = _model.Record();
    Pellix::Log::Warning("the saved board \"" + record->ProgressionKey() + "\" names tiles level " + record->levelID +
                         " does not have; the level starts fresh");
    if (bonusWords) OnBonusWordFound.fire(0);
    return {};
}

void BoardMgr::ScaleToArea() {
    _scalePending = false;
    GameObject* tm = TileMgrObject();
    if (!tm) return;
    engine::Vec2 b = rectTransform().size();
    engine::Vec2 t = tm->rect().size();
    // Recorded before the size test below, so an area without a size is not tried again every
    // frame. update calls back here when the area changes.
    _lastAreaSize = b;
    if (t.x <= 0 || t.y <= 0 || b.x <= 0 || b.y <= 0) return;
    // The smaller ratio wins, so the grid fits both ways, with 5% of the width kept free. An 800 x
    // 600 area and a 1000 x 500 grid give min(0.76, 1.2), a scale of 0.76.
    float s = std::min(0.95f * b.x / t.x, b.y / t.y);
    tm->rect().scale = {s, s};
}

// ---- accessors --------------------------------------------------------------

Tile& BoardMgr::GetTile(int row, int col) const {
    auto [cols, rows] = _model.BoardSize();
    // The size test catches a model that already has its grid while the tiles do not exist yet or
    // belong to another size.
    if (!_model.InGrid(row, col) || _tileRefs.size() != static_cast<size_t>(rows * cols))
        throw std::out_of_range("no tile at " + std::to_string(row) + "," + std::to_string(col));
    Tile* t = _tileRefs[static_cast<size_t>(row * cols + col)].get();
    if (!t) throw std::out_of_range("the tile at " + std::to_string(row) + "," + std::to_string(col) + " is gone");
    return *t;
}

// Compares the object itself, not just its row and column, so a tile from outside the grid cannot
// pass for the one stored at that cell.
bool BoardMgr::IsBoardTile(const Tile& tile) const {
    Cell c = tile.GetCell();
    if (!_model.InGrid(c.first, c.second)) return false;
    size_t i = static_cast<size_t>(c.first * _model.BoardSize().first + c.second);
    return i < _tileRefs.size() && _tileRefs[i].get() == &tile;
}

// Keeps the order of the cells. One cell without a live tile makes the whole call throw, through
// GetTile. The pointers are borrowed and should not be kept beyond the board's next load.
std::vector<Tile*> BoardMgr::TilesAt(const std::vector<Cell>& cells) const {
    std::vector<Tile*> out;
    out.reserve(cells.size());
    for (Cell c : cells) out.push_back(&GetTile(c.first, c.second));
    return out;
}

std::vector<Tile*> BoardMgr::OpenTiles() const { return TilesAt(_model.OpenCells()); }

bool BoardMgr::IsComplete() const { return _model.IsComplete(); }

std::vector<Tile*> BoardMgr::TilesOf(const Word& word) const { return TilesAt(_model.CellsOf(word)); }

// ---- guesses ----------------------------------------------------------------

Pellix::Document BoardMgr::BoardFields() const {
    Pellix::Document f;
    // The id is null once LoadResults or ClearBoard has dropped it.
    f.set("BoardID", _boardID ? Pellix::Value(*_boardID) : Pellix::Value(nullptr));
    f.set("LevelID", CurrentLevelNumber());
    f.set("Version", _levelVersion);
    return f;
}

void BoardMgr::WriteFoundWord(const std::string& guess, bool isBonus) {
    Pellix::Document f = BoardFields();
    f.set("Word", guess);
    f.set("IsBonus", isBonus);
    f.set("LevelKey", _model.Record() ? Pellix::Value(_model.Record()->levelID) : Pellix::Value(nullptr));
    f.set("Playlist", playlistValue(_puzzleType));
    PuzzleServices::WriteEvent("FoundWord", f);
}

// The model judges the guess and changes the state; this method shows the outcome. A word index of
// 0 or more means a word of the puzzle, new or repeated, and the rest deals with bonus words and
// misses.
BoardMgr::GUESS BoardMgr::OnGuess(const std::string& guess) {
    BoardModel::GuessOutcome o =
        _model.OnGuess(guess, [](const std::string& w) { return PuzzleServices::Words().IsValidWord(w); });

    if (o.wordIdx >= 0) {
        for (Tile* t : TilesAt(o.pops)) t->SetTrigger("Pop");
        for (Tile* t : TilesAt(o.queued)) _queuedTiles.push_back(t);
        CheckOpenTiles();
        // A repeated word leaves here, before the event, the tournament point and the save, so it
        // cannot score twice.
        if (o.result == GUESS::REPEAT) return o.result;
        WriteFoundWord(guess, false);
        if (_isTournament) AddTournamentPoint();
        SaveBoard();
        return o.result;
    }

    if (o.bonusButtonPops)
        if (Tile* bt = BonusTile()) bt->SetTrigger("Pop");
    if (o.result == GUESS::CORRECT_BONUS) {
        if (Tile* bt = BonusTile()) {
            bt->addQueuedLetters(o.bonusLetters);
            // The same tile is queued once per letter, so a four-letter bonus word adds four
            // entries and the presentation flies four letters to the button.
            for (int i = 0; i < o.bonusLetters; ++i) _queuedTiles.push_back(bt);
        }
        OnBonusWordFound.fire(static_cast<int>(_model.FoundBonusWords().size()));
        WriteFoundWord(guess, true);
        TutorialMoments::Report("onBonusWord", "");
    }
    if (o.saves) SaveBoard();
    return o.result;
}

// Entries whose tile has been destroyed are dropped on the way, so nullptr can come back even when
// SizeOfTileQueue was above zero just before.
Tile* BoardMgr::PopTileQueue() {
    while (!_queuedTiles.empty()) {
        Ref<Tile> t = _queuedTiles.front();
        _queuedTiles.erase(_queuedTiles.begin());
        if (t) return t.get();
    }
    return nullptr;
}

// Reacts to the last open tile being taken, which can happen while its letter is still queued. The
// win itself waits for the tiles to complete and goes through CheckForCompletion.
void BoardMgr::CheckOpenTiles() {
    if (_model.AnyOpen()) return;
    engine::Animator* canvas = CanvasAnimator();
    if (!canvas) return;
    canvas->setBoolOrWarn("PuzzleComplete", true);
    bool keepBonus = _model.KeepsBonusButton(PuzzleServices::Progression().Campaign.firstAttempt);
    if (!keepBonus) canvas->setTriggerOrWarn("HideBonusButton");
}

// Must run after the tile is revealed, since it reads the tile's new state. A tile where two words
// cross can finish both, and then it scores two points.
void BoardMgr::CheckForFoundWord(Tile& tile) {
    // Words that a hint's tile finishes score a point each on a tournament
    // board (the tile was empty before, so each such word is new).
    if (!_isTournament) return;
    for (int wordIdx : _model.WordsAt(tile.GetCell())) {
        bool uncovered = true;
        for (Cell c : _model.CellsOf(wordIdx))
            if (_model.State(c) <= TileState::EMPTY) uncovered = false;
        if (uncovered) AddTournamentPoint();
    }
}

void BoardMgr::AddTournamentPoint() { _eventData.IncrementScore(); }

void BoardMgr::ShowTournamentStar(int wordIdx) {
    TournamentStarCounter* counter = TournamentStarCounter::Find(world());
    FlyingGold* layer = FlyingGold::Find(world());
    const Word* w = GetWord(wordIdx);
    if (!counter || !layer || !w) return;
    std::vector<Tile*> tiles = TilesOf(*w);
    if (tiles.empty()) return;
    // The star starts halfway between the word's first and last tiles: (100, 40) and (300, 40)
    // give (200, 40).
    const engine::Vec2 a = tiles.front()->gameObject().rect().worldPosition();
    const engine::Vec2 b = tiles.back()->gameObject().rect().worldPosition();
    counter->CreateStar(&layer->gameObject(), {(a.x + b.x) / 2, (a.y + b.y) / 2}, true);
}

// Reached from the tiles' completed signal. A grid tile marks its cell in the model, while the
// bonus tile has no cell and just asks whether the board is done now.
void BoardMgr::CheckForCompletion(Tile& tile, bool isInit) {
    bool won = IsBoardTile(tile) ? _model.Complete(tile.GetCell(), isInit) : _model.CheckBoardComplete();
    if (!won) return;
    SaveData* record = _model.Record();
    Pellix::Document f;
    f.set("BoardID", _boardID ? Pellix::Value(*_boardID) : Pellix::Value(nullptr));
    f.set("GuessCount", record ? record->guessCount : 0);
    PuzzleServices::WriteEvent("LevelComplete", f);
    if (record) {
        std::string key = record->ProgressionKey();
        PuzzleServices::Account().SetValue(key, key, "clearPuzzle-" + _boardID.value_or(""));
    }
    // A won tournament board posts its points.
    _eventData.PostScores(EventsManager::Current(), _boardID.value_or(""));
    OutlineEnd();
    // Comes last because the steps above still need this board's record, id and points, which a
    // new load would replace.
    PuzzleServices::Progression().VictoryCondition(_puzzleType);
}

// ---- the daily gem ----------------------------------------------------------

void BoardMgr::CollectBonusTile(Tile& prevTile, bool fromGuess) {
    PuzzleServices::Sound(Audio::Event::GET_GEM);
    prevTile.ToggleBonus(false, fromGuess);
    // The gem lands on the header's star slider.
    if (StarSlider* slider = StarSlider::Find(world())) {
        slider->SetWaitingOnStar(true);
        slider->IncrementCount();
    }
    // Puts the gem's new state into the record first, so that the SaveBoard after it writes that
    // state to the account.
    SaveBonusTile();
    SaveBoard();
}

void BoardMgr::AnimateBonusWordGold() {
    const int count = static_cast<int>(_model.FoundBonusWords().size());
    if (count <= 0) return;
    if (FlyingGold* coins = FlyingGold::Find(world())) {
        std::optional<FlyingGold::Vec3> from;
        GameObject* button = _bonusButton.get();
        if (!button) button = world().find("BonusWords");
        if (button) {
            const engine::Vec2 p = button->rect().worldPosition();
            from = FlyingGold::Vec3{p.x, p.y, 0};
        }
        coins->SpawnCoins(count, from, engine::Vec2{50, 50});
    }
    // The award does not depend on the animation: the gold is given even when the scene has no
    // coin layer or no button to fly from.
    PuzzleServices::AwardGold(count, "bonus words", true);
}

std::string BoardMgr::GetBonusWord() const { return _model.GetBonusWord(); }

std::vector<Tile*> BoardMgr::GetBonusWordTiles() const { return TilesAt(_model.GetBonusWordCells()); }

// ---- the outline hint -------------------------------------------------------

std::vector<Tile*> BoardMgr::OutlineTiles() const { return TilesAt(_model.OutlineCells()); }

// Runs until OutlineEnd stops it. The Refs are taken by value because tiles may be destroyed
// during a wait. With the default delays it pulses after 5, 8 and 11 seconds, passing over tiles
// that are no longer EMPTY.
engine::Task BoardMgr::OutlineRoutine(std::vector<Ref<Tile>> tiles) {
    co_await engine::waitSeconds(outlineFirstDelay);
    for (;;) {
        for (auto& t : tiles)
            if (Tile* tile = t.get(); tile && tile->getState() == Tile::STATE::EMPTY) tile->SetTrigger("Outline");
        co_await engine::waitSeconds(outlineRepeatDelay);
    }
}

// Ends the running hint first, so there is one routine at a time and the first delay starts over.
// Nothing is started when OutlineTiles finds no single word to point at.
void BoardMgr::OutlineStart() {
    OutlineEnd();
    std::vector<Tile*> tiles = OutlineTiles();
    if (tiles.empty()) return;
    std::vector<Ref<Tile>> refs(tiles.begin(), tiles.end());
    _outlineRoutine = gameObject().tasks().start(OutlineRoutine(std::move(refs)), "BoardMgr.OutlineRoutine");
}

void BoardMgr::OutlineEnd() {
    if (_outlineRoutine && gameObject().hasTasks()) gameObject().tasks().stop(_outlineRoutine);
    // With the handle cleared, a second call has nothing to stop and OutlineRunning reports false.
    _outlineRoutine = {};
}

bool BoardMgr::OutlineRunning() const {
    return _outlineRoutine && gameObject().hasTasks() && gameObject().tasks().isRunning(_outlineRoutine);
}

// ---- power-ups --------------------------------------------------------------

std::string BoardMgr::GetPowerUpEffect(const std::string& key) const {
    if (key == "random_tip") return _randomTipEffect;
    if (key == "target_tip") return _targetTipEffect;
    if (key == "multi_tip") return _multiTipEffect;
    return {};
}

void BoardMgr::PlayEffectOnTile(const std::string& source, Tile& tile) {
    std::string name = GetPowerUpEffect(source);
    // Effects are optional: an unknown source, an empty name or a missing template leaves the
    // reveal without one.
    if (name.empty() || !world().hasTemplate(name)) return;
    GameObject* fx = world().instantiate(name, &gameObject());
    // At the tile's centre, at the tile's size.
    GameObject& to = tile.gameObject();
    engine::Vec2 centre = to.rect().localToWorld(to.rect().rect().center());
    fx->rect().setAnchor({0.5f, 0.5f});
    // The anchor is the board's middle, so the position is the tile's centre measured from the
    // board's centre, in the board's own units.
    fx->rect().anchoredPosition = rectTransform().worldToLocal(centre) - rectTransform().rect().center();
    const engine::Affine& bw = rectTransform().worldMatrix();
    const engine::Affine& tw = to.rect().worldMatrix();
    // The length of the matrix's first axis is the scale even under rotation: a = 0.3 and b = 0.4
    // give 0.5. A tile at 0.4 on a board at 0.5 then scales the effect by 0.8.
    float boardScale = std::sqrt(bw.a * bw.a + bw.b * bw.b);
    float tileScale = std::sqrt(tw.a * tw.a + tw.b * tw.b);
    float s = boardScale > 0 ? tileScale / boardScale : 1.f;
    fx->rect().scale = fx->rect().scale * s;

    float duration = 0;
    // Walks the effect and its descendants without recursion, to randomize scales, start the
    // emitters and find the longest duration.
    std::vector<GameObject*> stack{fx};
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    std::mt19937& rng = _model.Random();
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (auto* ev = o->getComponent<EffectVariables>()) {
            auto pickAxis = [&](const EffectVariables::Range& r) {
                // With a range of 0.8 to 1.2, a draw of 0.25 gives 0.9. A second draw below flip
                // mirrors it to -0.9, so a flip of 0 leaves the sign alone.
                float v = r.min + (r.max - r.min) * unit(rng);
                if (unit(rng) < r.flip) v = -v;
                return v;
            };
            o->rect().scale = {pickAxis(ev->scale.x), pickAxis(ev->scale.y)};
        }
        if (auto* pe = o->getComponent<engine::ParticleEmitter>()) {
            duration = std::max(duration, pe->duration());
            pe->play();
        }
        for (auto& c : o->children()) stack.push_back(c.get());
    }
    tile.vfx = fx;
    // The effect lives as long as its longest emitter; without an emitter the delay is 0.
    world().destroy(fx, duration);
}

// Reveals up to numToReveal random open tiles: asked for 3 with 2 open, it reveals 2. The letters
// do not go through the tile queue, and the board is saved once after the loop.
void BoardMgr::RevealLetter(int numToReveal, const std::string& source) {
    std::vector<Cell> open = _model.OpenCells();
    for (int i = 0; i < numToReveal && !open.empty(); ++i) {
        Cell c = _model.TakeRandom(open);
        Tile& t = GetTile(c.first, c.second);
        PlayEffectOnTile(source, t);
        t.Reveal(false);
        CheckForFoundWord(t);
        _model.RecordHint(c);
    }
    SaveBoard();
    CheckOpenTiles();
}

// Takes the same steps as RevealLetter, for a tile the player chose. It charges nothing itself;
// the payment is made in TryUsePowerUp2.
void BoardMgr::UsePowerUp2(Tile& tile) {
    PuzzleServices::Sound(Audio::Event::POWERUP_BOW);
    PlayEffectOnTile("target_tip", tile);
    tile.Reveal(false);
    CheckForFoundWord(tile);
    _model.RecordHint(tile.GetCell());
    SaveBoard();
    CheckOpenTiles();
    TutorialMoments::Report("onButtonPressed", "Tile");
}

void BoardMgr::TryUsePowerUp2(Tile& tile) {
    GameObject* b = world().find("PowerUp2/PowerUp2Button");
    if (!b) b = world().find("PowerUp2Button");
    auto* button = b ? b->getComponent<PowerUp2Button>() : nullptr;
    if (!button) return;
    if (button->validate(false)) UsePowerUp2(tile);
    // Target mode lasts while another tap can be paid for, and not past the
    // end of the board: a banner nothing can satisfy would only be in the way.
    if (_model.Completed() || !button->validate(true)) _mode = MODE::NORMAL;
}

// ---- saving -----------------------------------------------------------------

void BoardMgr::SaveBoard() {
    // A won board has been cleared from the account; it is not written again.
    SaveData* record = _model.Record();
    if (!record || _model.Completed()) return;
    // The points are copied into the record before it is turned into text; otherwise the save
    // would carry the points of an earlier one.
    record->eventSaveData = _eventData.GetSaveState();
    PuzzleServices::Account().SetValue(record->ProgressionKey(), record->GetSaveState(PuzzleServices::Get().clientVersion),
                                       "savePuzzle-" + _boardID.value_or(""));
    // A save follows progress on the board, so the hint's wait begins again here and looks at the
    // tiles that are open now.
    OutlineStart();
}
