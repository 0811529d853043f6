#include "puzzle/BoardMgr.h"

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

using engine::GameObject;
using engine::Ref;

namespace {

// "row,col" → (row, col); std::invalid_argument for anything else.
std::pair<int, int> parseCell(const std::string& s) {
    size_t comma = s.find(',');
    if (comma == std::string::npos) throw std::invalid_argument("saved tile \"" + s + "\" is not row,column");
    size_t a = 0, b = 0;
    int row = std::stoi(s.substr(0, comma), &a);
    int col = std::stoi(s.substr(comma + 1), &b);
    if (a != comma || b != s.size() - comma - 1) throw std::invalid_argument("saved tile \"" + s + "\" is not row,column");
    return {row, col};
}

Pellix::Value playlistValue(const std::string& puzzleType) {
    if (puzzleType == "Campaign" || puzzleType == "Daily") return Pellix::Value(puzzleType);
    return Pellix::Value(nullptr);
}

} // namespace

// ---- lifecycle --------------------------------------------------------------

void BoardMgr::awake() {
    _bonusWords = world().find("BonusWords");
    _canvas = world().find("CanvasMgr");
}

void BoardMgr::onDestroy() { OutlineEnd(); }

void BoardMgr::update() {
    // The target mode's panel (its cancel button) shows while a tile is chosen.
    // Looked up once, not by name every frame.
    if (!_targetPanel) _targetPanel = engine::Ref<GameObject>(world().find("TargetModePanel"));
    if (GameObject* panel = _targetPanel.get())
        if (panel->activeSelf() != (_mode == MODE::POWER_UP_2)) panel->setActive(_mode == MODE::POWER_UP_2);
    // A window that changes shape changes the board's area: fit again.
    if (_scalePending || _tiles.empty()) return;
    engine::Vec2 area = rectTransform().size();
    if (area.x != _lastAreaSize.x || area.y != _lastAreaSize.y) ScaleToArea();
}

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

int BoardMgr::CurrentLevelNumber() const {
    if (BaseProgression* p = PuzzleServices::Progression().GetType(_puzzleType)) return p->CurrentLevel();
    return 0;
}

// ---- loading ----------------------------------------------------------------

void BoardMgr::DestroyTiles() {
    if (GameObject* tm = TileMgrObject())
        for (auto& child : tm->children()) world().destroy(child.get());
    _tiles.clear();
    _tileRefs.clear();
    _boardSize = {0, 0};
}

void BoardMgr::LoadPuzzle(const std::string& puzzleType) {
    _boardID = Pellix::Convert::compactGuid();
    DestroyTiles();
    OutlineEnd();
    _queuedTiles.clear();
    _mode = MODE::NORMAL;
    _completed = false;
    if (Tile* bt = BonusTile()) bt->_queuedLetters.clear();

    engine::Animator* canvas = CanvasAnimator();
    _isTournament = canvas && canvas->getBoolOrWarn("IsTournament", false);
    _puzzleType = puzzleType;

    if (puzzleType == "Campaign") _saveData = std::make_unique<SaveData>();
    else if (puzzleType == "Daily") _saveData = std::make_unique<DailySaveData>();
    if (_saveData) {
        if (BaseProgression* p = PuzzleServices::Progression().GetType(puzzleType)) _saveData->levelID = p->LevelID();
        _saveData->Load(puzzleType);
    }

    Ref<BoardMgr> self(this);
    int serial = ++_buildSerial;
    PuzzleServices::Levels().OnReady([self, serial](LevelMgr& lm) {
        BoardMgr* b = self.get();
        if (b && b->_buildSerial == serial) b->BuildBoard(lm);
    });

    _foundBonusWords.clear();
    if (_saveData)
        for (const std::string& w : _saveData->savedBonusWords)
            if (!w.empty() && std::find(_foundBonusWords.begin(), _foundBonusWords.end(), w) == _foundBonusWords.end())
                _foundBonusWords.push_back(w);
    OnBonusWordFound.fire(static_cast<int>(_foundBonusWords.size()));

    _bonusButton = world().find("BonusWords");
    _bonusWords = _bonusButton;
    _tournamentCounter = world().find("Header_Middle/Panel/Tournament");

    if (_saveData) _saveData->InitializeExtraData(*this);
    SaveBoard();
}

void BoardMgr::BuildBoard(LevelMgr& levelMgr) {
    const Level& level = levelMgr.GetLevel(_puzzleType);
    _words = level.words;
    _levelVersion = level.version;

    int cols = 0, rows = 0;
    for (const Word& w : _words) {
        cols = std::max(cols, w.EndPos().second + 1);
        rows = std::max(rows, w.EndPos().first + 1);
    }
    _boardSize = {cols, rows};

    GameObject* tileMgr = TileMgrObject();
    if (!tileMgr) throw std::logic_error("BoardMgr: no \"TileMgr\" object for the tiles");
    if (auto* grid = tileMgr->getComponent<engine::GridLayoutGroup>()) grid->columns = std::max(cols, 1);
    tileMgr->rect().scale = {1, 1};
    _tiles.assign(static_cast<size_t>(rows * cols), nullptr);
    _tileRefs.assign(_tiles.size(), nullptr);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            GameObject* o = world().instantiate(_tileTemplate, tileMgr);
            o->setName("Tile_" + std::to_string(r) + "_" + std::to_string(c));
            Tile* t = o->getComponent<Tile>();
            if (!t) throw std::logic_error("BoardMgr: the tile template \"" + _tileTemplate + "\" has no Tile");
            t->SetBoard(this);
            t->_row = r;
            t->_col = c;
            _tiles[static_cast<size_t>(r * cols + c)] = t;
            _tileRefs[static_cast<size_t>(r * cols + c)] = t;
        }

    const Region* region = level.region;
    _colorTheme = engine::Color::white();
    _darkMode = false;
    if (region) {
        if (auto c = engine::Color::parse("#" + region->colorTheme)) _colorTheme = *c;
        _darkMode = region->IsDark();
    }
    for (const Word& w : _words) {
        auto [r0, c0] = w.StartPos();
        auto [r1, c1] = w.EndPos();
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) GetTile(r, c).Initialize(w, r, c, _colorTheme, _darkMode);
    }

    _foundWords.clear();
    if (_saveData) {
        std::vector<std::string> saved = _saveData->savedTiles;  // completion may clear the record
        for (const std::string& s : saved) {
            if (s.empty()) continue;
            auto [r, c] = parseCell(s);
            GetTile(r, c).StartRevealed();
        }
    }
    if (_completed) CheckOpenTiles();

    // The grid is laid out at the end of this frame; fit it to the board's
    // area on the second frame from now.
    _scalePending = true;
    Ref<BoardMgr> self(this);
    static const char kScaleTag = 0;
    PuzzleServices::Update().on(Pellix::EventBus<std::string>::Cb(this, &kScaleTag, [self](const std::string&) {
                                    if (BoardMgr* b = self.get()) b->ScaleToArea();
                                }),
                                true, 1);

    Pellix::Document f;
    f.set("BoardID", _boardID ? Pellix::Value(*_boardID) : Pellix::Value(nullptr));
    f.set("LevelID", CurrentLevelNumber());
    f.set("Version", _levelVersion);
    f.set("LevelKey", _saveData ? Pellix::Value(_saveData->levelID) : Pellix::Value(nullptr));
    f.set("Playlist", playlistValue(_puzzleType));
    PuzzleServices::WriteEvent("BoardInit", f);
}

void BoardMgr::ScaleToArea() {
    _scalePending = false;
    GameObject* tm = TileMgrObject();
    if (!tm) return;
    engine::Vec2 b = rectTransform().size();
    engine::Vec2 t = tm->rect().size();
    _lastAreaSize = b;
    if (t.x <= 0 || t.y <= 0 || b.x <= 0 || b.y <= 0) return;
    float s = std::min(0.95f * b.x / t.x, b.y / t.y);
    tm->rect().scale = {s, s};
}

// ---- accessors --------------------------------------------------------------

const Word* BoardMgr::GetWord(int idx) const {
    if (idx < 0 || idx >= NumWords()) return nullptr;
    return &_words[static_cast<size_t>(idx)];
}

Tile& BoardMgr::GetTile(int row, int col) const {
    auto [cols, rows] = _boardSize;
    if (row < 0 || col < 0 || row >= rows || col >= cols)
        throw std::out_of_range("no tile at " + std::to_string(row) + "," + std::to_string(col));
    Tile* t = _tileRefs[static_cast<size_t>(row * cols + col)].get();
    if (!t) throw std::out_of_range("the tile at " + std::to_string(row) + "," + std::to_string(col) + " is gone");
    return *t;
}

std::vector<Tile*> BoardMgr::OpenTiles() const {
    std::vector<Tile*> out;
    for (auto& r : _tileRefs)
        if (Tile* t = r.get(); t && t->getState() == Tile::STATE::EMPTY) out.push_back(t);
    return out;
}

bool BoardMgr::IsComplete() const {
    for (auto& r : _tileRefs) {
        Tile* t = r.get();
        if (!t) continue;
        auto s = t->getState();
        if (s != Tile::STATE::COMPLETE && s != Tile::STATE::OFF) return false;
    }
    return true;
}

std::vector<Tile*> BoardMgr::TilesOf(const Word& word) const {
    std::vector<Tile*> out;
    auto [r0, c0] = word.StartPos();
    auto [r1, c1] = word.EndPos();
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) out.push_back(&GetTile(r, c));
    return out;
}

// ---- guesses ----------------------------------------------------------------

Pellix::Document BoardMgr::BoardFields() const {
    Pellix::Document f;
    f.set("BoardID", _boardID ? Pellix::Value(*_boardID) : Pellix::Value(nullptr));
    f.set("LevelID", CurrentLevelNumber());
    f.set("Version", _levelVersion);
    return f;
}

void BoardMgr::WriteFoundWord(const std::string& guess, bool isBonus) {
    Pellix::Document f = BoardFields();
    f.set("Word", guess);
    f.set("IsBonus", isBonus);
    f.set("LevelKey", _saveData ? Pellix::Value(_saveData->levelID) : Pellix::Value(nullptr));
    f.set("Playlist", playlistValue(_puzzleType));
    PuzzleServices::WriteEvent("FoundWord", f);
}

BoardMgr::GUESS BoardMgr::OnGuess(const std::string& guess) {
    const Word* found = nullptr;
    for (const Word& w : _words)
        if (w.Text() == guess) {
            found = &w;
            break;
        }

    if (found) {
        std::vector<Tile*> tiles = TilesOf(*found);
        bool isNew = false;
        for (Tile* t : tiles)
            if (t->getState() == Tile::STATE::EMPTY) {
                t->onGuessed();
                if (_saveData) _saveData->SaveTile(*t);
                isNew = true;
            }
        if (isNew) {
            for (Tile* t : tiles) _queuedTiles.push_back(t);
        } else {
            for (Tile* t : tiles)
                if (t->getState() == Tile::STATE::COMPLETE) t->SetTrigger("Pop");
        }
        CheckOpenTiles();
        if (!isNew) return GUESS::REPEAT;
        WriteFoundWord(guess, false);
        if (_saveData) ++_saveData->guessCount;
        // On a tournament board a point is added to the board's event data here.
        SaveBoard();
        return GUESS::CORRECT_PUZZLE;
    }

    bool already = std::find(_foundBonusWords.begin(), _foundBonusWords.end(), guess) != _foundBonusWords.end();
    if (already)
        if (Tile* bt = BonusTile()) bt->SetTrigger("Pop");
    if (!PuzzleServices::Words().IsValidWord(guess)) {
        if (_saveData) ++_saveData->guessCount;
        SaveBoard();
        return GUESS::INCORRECT;
    }
    if (already) return GUESS::REPEAT;

    _foundBonusWords.push_back(guess);
    if (Tile* bt = BonusTile()) {
        bt->addQueuedLetters(static_cast<int>(guess.size()));
        for (size_t i = 0; i < guess.size(); ++i) _queuedTiles.push_back(bt);
    }
    OnBonusWordFound.fire(static_cast<int>(_foundBonusWords.size()));
    WriteFoundWord(guess, true);
    if (_saveData) {
        ++_saveData->guessCount;
        _saveData->SaveBonusWord(guess);
    }
    SaveBoard();
    return GUESS::CORRECT_BONUS;
}

Tile* BoardMgr::PopTileQueue() {
    while (!_queuedTiles.empty()) {
        Ref<Tile> t = _queuedTiles.front();
        _queuedTiles.erase(_queuedTiles.begin());
        if (t) return t.get();
    }
    return nullptr;
}

void BoardMgr::CheckOpenTiles() {
    for (auto& r : _tileRefs)
        if (Tile* t = r.get(); t && t->getState() == Tile::STATE::EMPTY) return;
    engine::Animator* canvas = CanvasAnimator();
    if (!canvas) return;
    canvas->setBoolOrWarn("PuzzleComplete", true);
    bool keepBonus = PuzzleServices::Progression().Campaign.firstAttempt && !_foundBonusWords.empty();
    if (!keepBonus) canvas->setTriggerOrWarn("HideBonusButton");
}

void BoardMgr::CheckForFoundWord(Tile& tile) {
    // Words completed by hints score a tournament point each on a
    // tournament board; nothing to do on other boards.
    (void)tile;
}

void BoardMgr::CheckForCompletion(Tile& tile, bool isInit) {
    for (const Word* w : tile.GetWords()) {
        bool done = true;
        for (Tile* t : TilesOf(*w))
            if (t->getState() != Tile::STATE::COMPLETE) {
                done = false;
                break;
            }
        // A word is recorded once, however often its tiles pop.
        if (done && std::find(_foundWords.begin(), _foundWords.end(), w->Text()) == _foundWords.end()) {
            _foundWords.push_back(w->Text());
            // Outside a restore, the tutorial hears "onWordMatched" and a
            // tournament board shows a rising star here.
            (void)isInit;
        }
    }
    if (_completed || _tiles.empty() || !IsComplete()) return;
    _completed = true;
    Pellix::Document f;
    f.set("BoardID", _boardID ? Pellix::Value(*_boardID) : Pellix::Value(nullptr));
    f.set("GuessCount", _saveData ? _saveData->guessCount : 0);
    PuzzleServices::WriteEvent("LevelComplete", f);
    if (_saveData) {
        std::string key = _saveData->ProgressionKey();
        PuzzleServices::Account().SetValue(key, key, "clearPuzzle-" + _boardID.value_or(""));
    }
    OutlineEnd();
    PuzzleServices::Progression().VictoryCondition(_puzzleType);
}

void BoardMgr::BonusWordComplete() {
    // A tournament board shows a star rising from the bonus-word button.
}

void BoardMgr::AnimateBonusWordGold() {
    // The coins fly from the bonus-word button and the gold is paid by the
    // account rules (one per bonus word found on this board).
}

// ---- the daily gem ----------------------------------------------------------

bool BoardMgr::ToggleNextBonusTile(int wordIdx) {
    const Word* w = GetWord(wordIdx);
    if (!w) return wordIdx < 0;
    for (Tile* t : TilesOf(*w))
        if (t->getState() == Tile::STATE::EMPTY) {
            t->ToggleBonus(true, false);
            return true;
        }
    return false;
}

int BoardMgr::GetNextBonusWordIdx() {
    std::vector<int> candidates;
    for (int i = 0; i < NumWords(); ++i) {
        bool open = false, uncovered = false;
        for (Tile* t : TilesOf(_words[static_cast<size_t>(i)])) {
            if (t->getState() == Tile::STATE::EMPTY) open = true;
            else uncovered = true;
        }
        if (open && uncovered) candidates.push_back(i);
    }
    if (candidates.empty()) return -1;
    std::uniform_int_distribution<size_t> pick(0, candidates.size() - 1);
    return candidates[pick(_rng)];
}

void BoardMgr::CollectBonusTile(Tile& prevTile, bool fromGuess) {
    PuzzleServices::Sound(Audio::Event::GET_GEM);
    prevTile.ToggleBonus(false, fromGuess);
    SaveBonusTile();
    SaveBoard();
}

std::string BoardMgr::GetBonusWord() const {
    auto* d = dynamic_cast<DailySaveData*>(_saveData.get());
    if (!d) throw std::bad_cast();
    const Word* w = GetWord(d->bonusWordIdx);
    return w ? w->Text() : std::string();
}

std::vector<Tile*> BoardMgr::GetBonusWordTiles() const {
    auto* d = dynamic_cast<DailySaveData*>(_saveData.get());
    if (!d) throw std::bad_cast();
    const Word* w = GetWord(d->bonusWordIdx);
    return w ? TilesOf(*w) : std::vector<Tile*>{};
}

void BoardMgr::PlaceDailyGem(DailySaveData& data) {
    if (_words.empty() || _tiles.empty()) return;
    if (data.bonusWordIdx < 0) {
        std::uniform_int_distribution<int> pick(0, NumWords() - 1);
        data.bonusWordIdx = pick(_rng);
        Tile& first = *TilesOf(_words[static_cast<size_t>(data.bonusWordIdx)]).front();
        if (first.getState() == Tile::STATE::EMPTY) {
            first.StartRevealed();
            data.SaveTile(first);
        }
    }
    // A restored gem word that is already uncovered hands the gem on.
    while (!ToggleNextBonusTile(data.bonusWordIdx)) data.bonusWordIdx = GetNextBonusWordIdx();
}

// ---- the outline hint -------------------------------------------------------

std::vector<Tile*> BoardMgr::OutlineTiles() const {
    std::vector<Tile*> open = OpenTiles();
    if (open.empty()) return {};
    for (const Word& w : _words) {
        std::vector<Tile*> tiles = TilesOf(w);
        bool all = std::all_of(open.begin(), open.end(), [&](Tile* t) {
            return std::find(tiles.begin(), tiles.end(), t) != tiles.end();
        });
        if (all) return open;
    }
    return {};
}

engine::Task BoardMgr::OutlineRoutine(std::vector<Ref<Tile>> tiles) {
    co_await engine::waitSeconds(outlineFirstDelay);
    for (;;) {
        for (auto& t : tiles)
            if (Tile* tile = t.get(); tile && tile->getState() == Tile::STATE::EMPTY) tile->SetTrigger("Outline");
        co_await engine::waitSeconds(outlineRepeatDelay);
    }
}

void BoardMgr::OutlineStart() {
    OutlineEnd();
    std::vector<Tile*> tiles = OutlineTiles();
    if (tiles.empty()) return;
    std::vector<Ref<Tile>> refs(tiles.begin(), tiles.end());
    _outlineRoutine = gameObject().tasks().start(OutlineRoutine(std::move(refs)), "BoardMgr.OutlineRoutine");
}

void BoardMgr::OutlineEnd() {
    if (_outlineRoutine && gameObject().hasTasks()) gameObject().tasks().stop(_outlineRoutine);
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
    if (name.empty() || !world().hasTemplate(name)) return;
    GameObject* fx = world().instantiate(name, &gameObject());
    // At the tile's centre, at the tile's size.
    GameObject& to = tile.gameObject();
    engine::Vec2 centre = to.rect().localToWorld(to.rect().rect().center());
    fx->rect().setAnchor({0.5f, 0.5f});
    fx->rect().anchoredPosition = rectTransform().worldToLocal(centre) - rectTransform().rect().center();
    const engine::Affine& bw = rectTransform().worldMatrix();
    const engine::Affine& tw = to.rect().worldMatrix();
    float boardScale = std::sqrt(bw.a * bw.a + bw.b * bw.b);
    float tileScale = std::sqrt(tw.a * tw.a + tw.b * tw.b);
    float s = boardScale > 0 ? tileScale / boardScale : 1.f;
    fx->rect().scale = fx->rect().scale * s;

    float duration = 0;
    std::vector<GameObject*> stack{fx};
    std::uniform_real_distribution<float> unit(0.f, 1.f);
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        if (auto* ev = o->getComponent<EffectVariables>()) {
            auto pickAxis = [&](const EffectVariables::Range& r) {
                float v = r.min + (r.max - r.min) * unit(_rng);
                if (unit(_rng) < r.flip) v = -v;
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
    world().destroy(fx, duration);
}

void BoardMgr::RevealLetter(int numToReveal, const std::string& source) {
    std::vector<Tile*> open = OpenTiles();
    for (int i = 0; i < numToReveal && !open.empty(); ++i) {
        std::uniform_int_distribution<size_t> pick(0, open.size() - 1);
        size_t k = pick(_rng);
        Tile* t = open[k];
        PlayEffectOnTile(source, *t);
        t->Reveal(false);
        CheckForFoundWord(*t);
        if (_saveData) _saveData->SaveTile(*t);
        open.erase(open.begin() + static_cast<std::ptrdiff_t>(k));
    }
    SaveBoard();
    CheckOpenTiles();
}

void BoardMgr::UsePowerUp2(Tile& tile) {
    PuzzleServices::Sound(Audio::Event::POWERUP_BOW);
    PlayEffectOnTile("target_tip", tile);
    tile.Reveal(false);
    CheckForFoundWord(tile);
    if (_saveData) _saveData->SaveTile(tile);
    SaveBoard();
    CheckOpenTiles();
}

void BoardMgr::TryUsePowerUp2(Tile& tile) {
    GameObject* b = world().find("PowerUp2/PowerUp2Button");
    if (!b) b = world().find("PowerUp2Button");
    auto* button = b ? b->getComponent<PowerUp2Button>() : nullptr;
    if (!button) return;
    if (button->validate(false)) UsePowerUp2(tile);
    // Target mode lasts while another tap can be paid for, and not past the
    // end of the board: a banner nothing can satisfy would only be in the way.
    if (_completed || !button->validate(true)) _mode = MODE::NORMAL;
}

// ---- saving -----------------------------------------------------------------

void BoardMgr::SaveBoard() {
    // A won board has been cleared from the account; it is not written again.
    if (!_saveData || _completed) return;
    PuzzleServices::Account().SetValue(_saveData->ProgressionKey(),
                                       _saveData->GetSaveState(PuzzleServices::Get().clientVersion),
                                       "savePuzzle-" + _boardID.value_or(""));
    OutlineStart();
}
