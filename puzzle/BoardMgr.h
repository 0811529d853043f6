#pragma once
// BoardMgr — the crossword-style board of one puzzle (a component of the
// scene object "Board"): the level's words, the grid of tiles under
// "TileMgr", guesses and completion, bonus words, the daily gem, the
// outline hint, the hint power-ups' reveals and the saved board.
//
//   board.LoadPuzzle("Campaign");           // builds the current level's board
//   board.OnGuess("CAT");                    // CORRECT_PUZZLE: its tiles are queued
//   while (board.SizeOfTileQueue() > 0)      // the presentation flies one letter
//       fly(board.PopTileQueue());           //   per queued tile, then Reveal(true)
//
// The board is won when its last tile completes: the saved board is cleared
// and the progression takes over (victory, results screen).
//
// The rules live in its BoardModel (puzzle/model): this component is their
// view. It makes one tile per cell, turns the model's decisions into
// animation, sound, telemetry and account writes, and hears its tiles through
// their signals and the model through its events.

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "content/Word.h"
#include "core/EventBus.h"
#include "core/Value.h"
#include "engine/scene/Component.h"
#include "events/EventSaveData.h"
#include "engine/scene/Math.h"
#include "engine/scene/Ref.h"
#include "engine/tasks/TaskRunner.h"
#include "puzzle/Tile.h"
#include "puzzle/model/BoardModel.h"
#include "puzzle/model/SaveData.h"

class LevelMgr;
namespace engine {
class Animator;
class GameObject;
class Task;
}

class BoardMgr : public engine::Component {
public:
    using GUESS = GuessResult;
    enum class MODE { NORMAL = 0, POWER_UP_2 = 1 };

    // ---- set on the scene object (layout) ----
    std::string _tileTemplate = "Tile";
    std::string _randomTipEffect, _targetTipEffect, _multiTipEffect;
    // Seconds of silence before the outline hint first pulses, then between pulses.
    double outlineFirstDelay = 5.0, outlineRepeatDelay = 3.0;

    // Fired with the number of bonus words found (board load, each new one).
    Pellix::EventBus<int> OnBonusWordFound;

    // ---- loading ----
    void LoadPuzzle(const std::string& puzzleType);
    void LoadResults() { _boardID.reset(); }
    void ClearBoard() { _boardID.reset(); }

    // ---- accessors ----
    const std::vector<std::string>& FoundWords() const { return _model.FoundWords(); }
    const std::vector<std::string>& FoundBonusWords() const { return _model.FoundBonusWords(); }
    const std::optional<std::string>& BoardID() const { return _boardID; }
    MODE mode() const { return _mode; }
    void setMode(MODE m) { _mode = m; }
    int NumWords() const { return _model.NumWords(); }
    // The level's words, in level order.
    const std::vector<Word>& GetLevelWords() const { return _model.Words(); }
    const Word* GetWord(int idx) const { return _model.GetWord(idx); }
    // The tile of a cell; std::out_of_range outside the grid.
    Tile& GetTile(int row, int col) const;
    // Every EMPTY tile, row by row, left to right.
    std::vector<Tile*> OpenTiles() const;
    bool IsComplete() const;
    // (columns, rows)
    std::pair<int, int> BoardSize() const { return _model.BoardSize(); }
    const std::string& PuzzleType() const { return _puzzleType; }
    int LevelVersion() const { return _levelVersion; }
    bool IsTournament() const { return _isTournament; }
    // The board's points per running event (saved with the board).
    const EventSaveData& EventData() const { return _eventData; }
    SaveData* GetSaveData() const { return _model.Record(); }
    // The tiles of a word, first letter first.
    std::vector<Tile*> TilesOf(const Word& word) const;
    engine::Color ColorTheme() const { return _colorTheme; }
    bool DarkMode() const { return _darkMode; }
    // True once the board's completion was handled (no second victory).
    bool Completed() const { return _model.Completed(); }
    // The board's rules and state.
    BoardModel& Model() { return _model; }
    const BoardModel& Model() const { return _model; }

    // ---- guesses and completion ----
    GUESS OnGuess(const std::string& guess);
    int SizeOfTileQueue() const { return static_cast<int>(_queuedTiles.size()); }
    // The front of the queue, or nullptr when it is empty.
    Tile* PopTileQueue();
    void CheckOpenTiles();
    void CheckForFoundWord(Tile& tile);
    void CheckForCompletion(Tile& tile, bool isInit);

    // ---- the daily gem ----
    bool ToggleNextBonusTile(int wordIdx) { return _model.ToggleNextBonusTile(wordIdx); }
    int GetNextBonusWordIdx() { return _model.GetNextBonusWordIdx(); }
    void CollectBonusTile(Tile& prevTile, bool fromGuess);
    // The bonus words' gold on the results screen: one coin per bonus word
    // found on this board flies from the bonus-word button, and as much gold
    // is awarded (doubled for members).
    void AnimateBonusWordGold();
    // std::bad_cast on a campaign board.
    std::string GetBonusWord() const;
    std::vector<Tile*> GetBonusWordTiles() const;

    // ---- the outline hint ----
    void OutlineStart();
    void OutlineEnd();
    bool OutlineRunning() const;
    // The tiles the hint pulses: the EMPTY tiles when one word (the first in
    // level order) holds them all; empty otherwise.
    std::vector<Tile*> OutlineTiles() const;

    // ---- power-ups ----
    void RevealLetter(int numToReveal, const std::string& source);
    void UsePowerUp2(Tile& tile);
    // A tile tapped in target mode: the target tip button pays, then UsePowerUp2.
    void TryUsePowerUp2(Tile& tile);
    void PlayEffectOnTile(const std::string& source, Tile& tile);
    // The effect template's name for "random_tip", "target_tip", "multi_tip"; empty otherwise.
    std::string GetPowerUpEffect(const std::string& key) const;

    // ---- saving ----
    void SaveBonusTile() { if (SaveData* r = _model.Record()) r->SaveBonusTile(_model); }
    void SaveBoard();

    // The random source (tests may seed it).
    std::mt19937& Random() { return _model.Random(); }

    // The board's own rectangle and TileMgr's, scaled once the grid is laid
    // out (second frame after a build, and whenever the area changes size).
    void ScaleToArea();

    // The object that holds the tiles.
    engine::GameObject* TileMgrObject() const;
    engine::GameObject* BonusButton() const { return _bonusWords.get(); }

    const char* typeName() const override { return "BoardMgr"; }

protected:
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    void BuildBoard(LevelMgr& levelMgr);
    void DestroyTiles();
    // The saved tiles, checked whole against the level; a saved board that
    // does not fit is dropped (one log line) and the level starts fresh.
    std::vector<Cell> RestorableCells();
    Tile::Signals TileSignals();
    void BindBonusTile();
    void OnTileRevealed(Tile& tile, bool fromGuess);
    void OnTileTapped(Tile& tile);
    std::vector<Tile*> TilesAt(const std::vector<Cell>& cells) const;
    bool IsBoardTile(const Tile& tile) const;
    // The account's text under a saved-board key ("" when absent or not a text).
    static std::string SavedText(const std::string& key);
    engine::Animator* CanvasAnimator() const;
    Tile* BonusTile() const;
    void WriteFoundWord(const std::string& guess, bool isBonus);
    Pellix::Document BoardFields() const;
    int CurrentLevelNumber() const;
    engine::Task OutlineRoutine(std::vector<engine::Ref<Tile>> tiles);

    BoardModel _model;
    std::vector<engine::Ref<Tile>> _tileRefs;   // [row * columns + col]
    std::vector<engine::Ref<Tile>> _queuedTiles;
    std::optional<std::string> _boardID;
    int _levelVersion = 0;
    std::string _puzzleType;
    bool _isTournament = false;
    EventSaveData _eventData;
    // A star flies from the word to the header's counter (tournament boards).
    void ShowTournamentStar(int wordIdx);
    void AddTournamentPoint();
    engine::Ref<engine::GameObject> _bonusButton;
    engine::Ref<engine::GameObject> _tournamentCounter;
    engine::TaskHandle _outlineRoutine;
    MODE _mode = MODE::NORMAL;
    engine::Ref<engine::GameObject> _bonusWords;
    engine::Ref<engine::GameObject> _canvas;
    engine::Color _colorTheme = engine::Color::white();
    bool _darkMode = false;
    bool _scalePending = false;
    engine::Vec2 _lastAreaSize{0, 0};
    engine::Ref<engine::GameObject> _targetPanel;  // "TargetModePanel"
    int _buildSerial = 0;
};
