#pragma once
// InterfaceMgr — the letter wheel's logic (a component of "Interface"): the
// letters around the circle, the selection made by dragging across them (or
// typing them), the line that follows the finger, the guess display, the
// evaluation of the spelled word on release, the combo, and the flight of
// each letter of a found word to its tile.
//
// Scene objects it drives (found by name below "Interface"):
//   Radial      the letter slots (a circular layout)
//   LineMgr     the line through the selected letters
//   GuessMgr    the display of the word being spelled (its child "Text")
//   FlyLayer    where flying letters are made (above the board)
// and "Puzzle", whose animator gets "Guessing", "CorrectGuess" and
// "IncorrectGuess".
//
// Keyboard: a typed letter selects the first unselected slot with that
// letter, Backspace takes the last one off, Enter submits (the back key's
// CancelWord drops the word);
// the selection path is the drag's, so sounds, display and evaluation match.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Math.h"
#include "engine/scene/Ref.h"
#include "puzzle/BoardMgr.h"

class Letter;
class LevelMgr;
namespace engine {
class Animator;
class GameObject;
enum class Key;
}

class InterfaceMgr : public engine::Component {
public:
    // Letter size as a fraction of the wheel's width, by number of letters.
    static constexpr std::array<float, 8> LETTER_SCALARS{-1, -1, -1, 0.3f, 0.3f, 0.3f, 0.25f, 0.25f};
    // Seconds a letter takes from the guess display to its tile.
    static constexpr float LETTER_FLIGHT_SECONDS = 0.33f;
    // Seconds between the departures of a word's letters.
    static constexpr float LETTER_STAGGER_SECONDS = 0.06f;
    // The guess display's width: padding plus one step per letter.
    static constexpr float GUESS_MIN_WIDTH = 220, GUESS_PADDING = 96, GUESS_LETTER_WIDTH = 50;

    std::string darkBG = "art/wheel/wheel_disc_dark.svg";
    std::string lightBG = "art/wheel/wheel_disc.svg";
    std::string flyingLetterTemplate = "FlyingLetter";

    void LoadPuzzle(const std::string& puzzleType);
    void LoadResults() {}

    // ---- the drag, called by the letters ----
    void OnStartInput();
    void OnEnterLetter(Letter& letter);
    void OnExitLetter(Letter& letter);
    void OnEndInput();

    std::string GetCurrentWord() const;
    // The letters that spell `word` (WheelRules::SlotsFor over the active
    // slots in child order); empty when the wheel cannot spell it.
    std::vector<Letter*> SlotsFor(const std::string& word) const;
    const std::vector<engine::Vec2>& GetAnchorPositions();
    void SetForceWord(const std::string& word) { _forceWord = word; }
    void ClearForceWord() { _forceWord.reset(); }

    // ---- keyboard spelling ----
    // Typed text: each letter A-Z (either case) on the wheel is selected.
    void OnTypedText(std::string_view utf8);
    void OnKey(engine::Key key);
    // Drops the word being spelled, typed or dragged: its letters go back
    // and the rest of the drag spells nothing. False when none is.
    bool CancelWord();

    // ---- state (tests, the driver) ----
    int Combo() const { return _combo; }
    bool InputStarted() const { return _inputStarted; }
    int LetterCount() const { return _letterCount; }
    const std::vector<engine::Vec2>& LinePoints() const { return _points; }
    // The active slots in child order.
    std::vector<Letter*> ActiveLetters() const;
    // The last evaluated result (NONE when the last release evaluated nothing).
    BoardMgr::GUESS LastResult() const { return _lastResult; }
    // Flying letters still in the air.
    int LettersInFlight() const { return _inFlight; }
    engine::Color ThemeColor() const { return _theme; }
    // Stops a running shuffle at once (the next puzzle's set-up).
    void ResetShuffle();

    const char* typeName() const override { return "InterfaceMgr"; }

protected:
    void awake() override;
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    friend class ShuffleButton;
    void SetupInterface(LevelMgr& levelMgr, const std::string& puzzleType);
    void BindLetters();
    void UpdateRadial(LevelMgr& levelMgr, const std::string& puzzleType);
    void Select(Letter& letter);
    void Deselect(Letter& letter);
    void OnGuessChanged();
    void DrawLine();
    void FlyLetters(const std::string& word);
    void CancelSelection();
    bool AcceptsKeyboard() const;
    engine::Animator* PuzzleAnimator() const;
    BoardMgr* Board() const;
    engine::GameObject* Find(const char* name) const;

    int _combo = 0;
    int _frames = 0;  // the line is drawn from the third frame on
    bool _readyToInit = false, _initialized = false;
    bool _inputStarted = false;
    bool _keyboardInput = false;
    engine::Ref<Letter> _curLetter;
    std::vector<engine::Ref<Letter>> _currentLetters;
    std::vector<engine::Vec2> _points;
    std::vector<engine::Vec2> _letterAnchors;
    bool _anchorsRecorded = false;
    std::optional<std::string> _forceWord;
    engine::Ref<engine::GameObject> _radial, _lineMgr, _guessMgr, _puzzle, _flyLayer;
    int _letterCount = 0;
    engine::Color _theme = engine::Color::white();
    bool _darkMode = false;
    BoardMgr::GUESS _lastResult = BoardMgr::GUESS::NONE;
    int _inFlight = 0;
    int _keyId = -1, _textId = -1;
    std::string _guessShown;  // the text on the guess display
};
