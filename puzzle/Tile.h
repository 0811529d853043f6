#pragma once
// Tile — one cell of the board (a component on a copy of the "Tile"
// template under "TileMgr"), and the destination of bonus-word letters on
// the bonus-word button.
//
// A tile's state only rises: OFF (no word here) → EMPTY (letter hidden) →
// GUESSED (its word was found; a letter is flying here) → REVEALED (the
// letter landed; reveal animation playing) → WAITING (animation done, a
// power-up effect still plays on it) → COMPLETE (letter shown). A board
// tile's state is its cell's in the board's model; the bonus-word button's
// tile keeps its own.
//
// The tile reports to whoever made it through its signals (it knows no
// board): completed, revealed, a bonus word's last letter landed, tapped.
//
// Children the tile drives (from the template):
//   Background               the hidden slot picture (the "override" removed on reveal)
//   Background/Color         the revealed face, tinted with the region's theme
//   Background/Color/Text    the letter
//   Outline                  the pulse of the outline hint and of target mode
//   Bonus                    the daily gem
// Animator triggers: "Instant", "FadeIn", "Pop", "Outline",
// "DailyBonus_Activate", "DailyBonus_Collect", "DailyBonus_Deactivate".

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Math.h"
#include "engine/scene/Ref.h"
#include "engine/scene/input/PointerEvents.h"
#include "puzzle/model/BoardModel.h"

namespace engine {
class Animator;
class GameObject;
}

class Tile : public engine::Component, public engine::IPointerClickHandler {
public:
    using STATE = TileState;

    // What the tile tells its maker. Each may be empty.
    struct Signals {
        std::function<void(Tile&, bool isInit)> completed;   // COMPLETE (isInit: restored)
        std::function<void(Tile&, bool fromGuess)> revealed;  // a letter landed or a hint uncovered it
        std::function<void()> bonusWordLanded;                 // a bonus word's last letter arrived
        std::function<void(Tile&)> tapped;                     // a tap on a board tile
    };

    int _row = 0, _col = 0;
    std::string _letter;                  // empty: no word covers this cell
    std::vector<const Word*> _words;      // words through this cell, in the order added
    bool _isBonus = false;                // carries the daily gem
    std::deque<int> _queuedLetters;       // bonus-word button: letters still to arrive per word
    std::string darkBG = "art/board/tile_dark.svg";
    std::string lightOutline = "art/board/tile_outline_light.svg";
    engine::Ref<engine::GameObject> vfx;  // a power-up effect playing on this tile

    void Initialize(const Word& word, int row, int col, engine::Color colorTheme, bool darkMode);
    void AddWord(const Word& word);
    const std::vector<const Word*>& GetWords() const { return _words; }
    const std::string& getLetter() const { return _letter; }
    STATE getState() const;
    // Keeps the larger of the current and the new state.
    void setState(STATE state);
    std::string posAsStr() const;

    // A saved cell: shown at once, complete.
    void StartRevealed();
    // The letter arrived (fromGuess) or a hint uncovered it.
    void Reveal(bool fromGuess);
    void onGuessed();
    // A tap: uses a target tip while the board is choosing a tile.
    void onClicked();
    // The reveal animation ended.
    void onRevealComplete();
    bool readyToComplete() const { return !vfx; }
    void markAsComplete();
    void ToggleBonus(bool isBonus, bool fromGuess);
    void addQueuedLetters(int count);

    // Sets an animator trigger when the tile has that parameter.
    void SetTrigger(const char* trigger);

    // Set by the board: the model whose cell (_row, _col) this tile shows
    // (null for the bonus-word button), and where the tile reports.
    void Bind(BoardModel* model, Signals signals);
    // The board lets go of the tile (it is about to go): it keeps its last
    // state and reports nothing more.
    void Unbind();
    Cell GetCell() const { return {_row, _col}; }

    void onPointerClick(const engine::PointerEvent& e) override;
    const char* typeName() const override { return "Tile"; }

protected:
    void awake() override;
    void onDestroy() override;

private:
    void hookAnimator();
    void animationFinished();
    engine::Animator* animator() const;

    STATE _state = STATE::OFF;  // without a model
    BoardModel* _model = nullptr;
    Signals _signals;
    bool _revealPending = false;   // a reveal animation is playing
    bool _hooked = false;
    int _listenerIds[2] = {0, 0};
    bool _waitingForEffect = false;
};
