/*
 * Runs the letter wheel: sets it up for a level, collects a word by dragging or typing, has the
 * board judge it and sends the letters flying to their tiles. Pointer signals from the letters and
 * key events from the engine both end in Select, Deselect and OnEndInput, so the two ways of entry
 * share _currentLetters and _inputStarted. _keyboardInput tells them apart, and a drag in progress
 * shuts the keyboard out. UpdateRadial must have run for a level before the colours and letter
 * count used elsewhere are right, and GetAnchorPositions freezes the wheel's layout until the next
 * load.
 */
#include "puzzle/InterfaceMgr.h"
#include "puzzle/ReadableTheme.h"
#include "puzzle/WordPraise.h"

#include <algorithm>
#include <cmath>
#include <random>

#include "content/Level.h"
#include "content/LevelMgr.h"
#include "content/Region.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/anim/Animator.h"
#include "engine/scene/anim/Tweener.h"
#include "engine/scene/input/Input.h"
#include "engine/scene/ui/Image.h"
#include "engine/scene/ui/Line.h"
#include "engine/scene/ui/RadialLayoutGroup.h"
#include "engine/scene/ui/Text.h"
#include "puzzle/CanvasFlow.h"
#include "puzzle/Letter.h"
#include "puzzle/PowerUpButton.h"
#include "puzzle/PuzzleServices.h"
#include "ui/PopupManager.h"
#include "ui/TutorialMoments.h"
#include "puzzle/model/WheelRules.h"

using engine::GameObject;
using engine::Ref;
using engine::Vec2;

namespace {

// One generator for the whole process, seeded from the random device on first use.
std::mt19937& rng() {
    static std::mt19937 r{std::random_device{}()};
    return r;
}

void setTrigger(engine::Animator* a, const char* t) {
    if (a) a->setTriggerOrWarn(t);
}
void setBool(engine::Animator* a, const char* p, bool v) {
    if (a) a->setBoolOrWarn(p, v);
}
} // namespace

// ---- lifecycle --------------------------------------------------------------

GameObject* InterfaceMgr::Find(const char* name) const {
    // The object's own descendants come first, so a namesake elsewhere in the world is used only
    // when there is none here.
    if (GameObject* o = gameObject().findInDescendants(name)) return o;
    return world().find(name);
}

void InterfaceMgr::awake() {
    _radial = Find("Radial");
    _lineMgr = Find("LineMgr");
    _guessMgr = Find("GuessMgr");
    _flyLayer = Find("FlyLayer");
    _puzzle = world().find("Puzzle");
    // Needs _radial from above, and reaches only the letters that are children of the wheel at
    // this moment.
    BindLetters();
    if (engine::Engine* eng = world().engine()) {
        Ref<InterfaceMgr> self(this);
        _keyId = eng->input().onKey.add([self](engine::Key k) {
            if (InterfaceMgr* m = self.get()) m->OnKey(k);
        });
        _textId = eng->input().onText.add([self](std::string_view t) {
            if (InterfaceMgr* m = self.get()) m->OnTypedText(t);
        });
    }
}

void InterfaceMgr::start() { _readyToInit = true; }

// Gives every letter the same set of handlers. Entering and leaving pass the letter along; release
// does not, because it ends the whole word wherever it happens.
void InterfaceMgr::BindLetters() {
    GameObject* radial = _radial.get();
    if (!radial) return;
    Ref<InterfaceMgr> self(this);
    Letter::Signals s;
    s.entered = [self](Letter& l) {
        if (InterfaceMgr* m = self.get()) m->OnEnterLetter(l);
    };
    s.exited = [self](Letter& l) {
        if (InterfaceMgr* m = self.get()) m->OnExitLetter(l);
    };
    s.released = [self] {
        if (InterfaceMgr* m = self.get()) m->OnEndInput();
    };
    for (auto& c : radial->children())
        if (auto* l = c->getComponent<Letter>()) l->Bind(s);
}

void InterfaceMgr::onDestroy() {
    if (engine::Engine* eng = world().engine()) {
        // A negative id means awake never registered that handler.
        if (_keyId >= 0) eng->input().onKey.remove(_keyId);
        if (_textId >= 0) eng->input().onText.remove(_textId);
    }
}

void InterfaceMgr::update() {
    if (!_initialized) {
        // Drawing waits until start has run and the frame count has reached 3; the count goes up
        // first, so it advances even while start is pending.
        if (++_frames >= 3 && _readyToInit) _initialized = true;
        else return;
    }
    DrawLine();
}

engine::Animator* InterfaceMgr::PuzzleAnimator() const {
    GameObject* p = _puzzle.get();
    if (!p) p = world().find("Puzzle");
    return p ? p->getComponent<engine::Animator>() : nullptr;
}

// Looked up afresh on each call and may be null, so callers test it before use.
BoardMgr* InterfaceMgr::Board() const {
    GameObject* b = world().find("Board");
    return b ? b->getComponent<BoardMgr>() : nullptr;
}

std::vector<Letter*> InterfaceMgr::SlotsFor(const std::string& word) const {
    std::vector<Letter*> letters = ActiveLetters();
    std::vector<std::string> types;
    for (Letter* l : letters) types.push_back(l->GetLetterType());
    std::vector<Letter*> out;
    // WheelRules answers with indexes into types, which was filled in the same order as letters,
    // so each index also picks the Letter.
    for (size_t i : WheelRules::SlotsFor(types, word)) out.push_back(letters[i]);
    return out;
}

std::vector<Letter*> InterfaceMgr::ActiveLetters() const {
    std::vector<Letter*> out;
    GameObject* radial = _radial.get();
    if (!radial) return out;
    for (auto& c : radial->children())
        if (c->activeSelf() && !c->destroyed())
            if (auto* l = c->getComponent<Letter>()) out.push_back(l);
    return out;
}

// ---- set-up -----------------------------------------------------------------

void InterfaceMgr::LoadPuzzle(const std::string& puzzleType) {
    // The old word and combo are dropped at once, without waiting for the level manager to be
    // ready.
    _combo = 0;
    CancelSelection();
    Ref<InterfaceMgr> self(this);
    // The set-up may run later, so the interface is held by Ref and skipped if it has been
    // destroyed by then.
    PuzzleServices::Levels().OnReady([self, puzzleType](LevelMgr& lm) {
        if (InterfaceMgr* m = self.get()) m->SetupInterface(lm, puzzleType);
    });
}

void InterfaceMgr::SetupInterface(LevelMgr& levelMgr, const std::string& puzzleType) {
    UpdateRadial(levelMgr, puzzleType);
}

void InterfaceMgr::ResetShuffle() {
    // A shuffle still moving the slots would otherwise go on shifting them after UpdateRadial has
    // placed them.
    if (GameObject* radial = _radial.get())
        for (auto& c : radial->children()) world().tweens().killAll(c.get(), false);
}

void InterfaceMgr::UpdateRadial(LevelMgr& levelMgr, const std::string& puzzleType) {
    // Shuffles the level's letters, takes the theme from its region, lays out the wheel and
    // recolours what surrounds it. Without a region the theme is white and the light background is
    // used.
    const Level& level = levelMgr.GetLevel(puzzleType);
    std::string letters = level.letters;
    for (char& c : letters)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    // Each letter gets a random sort key.
    std::vector<std::pair<unsigned, char>> keyed;
    // Sorting by a random key shuffles the letters, so the wheel does not give away the order in
    // the level data. Duplicate letters remain separate entries.
    for (char c : letters) keyed.push_back({static_cast<unsigned>(rng()()), c});
    std::stable_sort(keyed.begin(), keyed.end(), [](auto& a, auto& b) { return a.first < b.first; });

    const Region* region = level.region;
    _theme = engine::Color::white();
    _darkMode = false;
    if (region) {
        _theme = ReadableTheme(region->colorTheme);
        _darkMode = region->IsDark();
    }
    if (GameObject* bg = Find("LettersMgr"))
        if (GameObject* disc = bg->find("Background"))
            if (auto* im = disc->getComponent<engine::Image>()) im->setSpritePath(_darkMode ? darkBG : lightBG);
    if (GameObject* g = _guessMgr.get())
        if (GameObject* t = g->find("Text"))
            if (auto* text = t->getComponent<engine::Text>()) {
                // White on the theme colour, which is kept deep enough for it.
                text->setColor(engine::Color::white());
                text->setShadow(false);
            }

    int n = static_cast<int>(keyed.size());
    // Kept for DrawLine, which stops trailing the pointer once this many letters are selected.
    _letterCount = n;
    GameObject* radial = _radial.get();
    if (!radial) return;
    ResetShuffle();
    // Falls back to the authored size when the wheel's rectangle has no width yet.
    float W = radial->rect().size().x > 0 ? radial->rect().size().x : radial->rect().sizeDelta.x;
    // k is a letter's width as a fraction of the wheel's. Counts outside the table get 0.25, and a
    // table entry of zero or less becomes 0.3, so letters cannot vanish.
    float k = n >= 0 && n < static_cast<int>(LETTER_SCALARS.size()) ? LETTER_SCALARS[static_cast<size_t>(n)] : 0.25f;
    if (k <= 0) k = 0.3f;
    if (auto* layout = radial->getComponent<engine::RadialLayoutGroup>()) {
        // GetAnchorPositions switches the layout off, so it has to be switched on again for the
        // new circle.
        layout->setEnabled(true);
        // Keeps a letter's outer edge at 0.475 of the width from the centre. With W = 400 and k =
        // 0.25 the radius is 190 - 50 = 140, and the half letter of 50 brings the edge to 190,
        // just inside the wheel's 200. Six letters give a step of 60 degrees.
        layout->radius = W * 0.475f - k * W * 0.5f;
        layout->step = n > 0 ? 360.f / static_cast<float>(n) : 0.f;
    }
    for (size_t i = 0; i < radial->childCount(); ++i) {
        GameObject* slot = radial->child(i);
        // Puts the slots back where they were when the anchors were recorded, undoing shuffles of
        // the previous puzzle. The list is empty if none were recorded.
        if (i < _letterAnchors.size()) slot->rect().anchoredPosition = _letterAnchors[i];
        if (static_cast<int>(i) < n) {
            float sw = slot->rect().sizeDelta.x > 0 ? slot->rect().sizeDelta.x : 100.f;
            // Scales the slot to the wanted width: k = 0.25 of W = 400 is 100, so a slot 80 wide
            // gets scale 1.25.
            float s = k * W / sw;
            slot->rect().scale = {s, s};
            slot->setActive(true);
            if (auto* l = slot->getComponent<Letter>()) l->Initialize(std::string(1, keyed[i].second), static_cast<int>(i), _darkMode);
            if (GameObject* h = slot->find("Highlight"))
                if (auto* im = h->getComponent<engine::Image>()) im->setColor(_theme);
        } else {
            // Spare slots are switched off, which also keeps them out of ActiveLetters.
            slot->setActive(false);
        }
    }
    _points.clear();
    // One more than the letters, for the loose end that follows the pointer.
    _points.reserve(static_cast<size_t>(n) + 1);
    _letterAnchors.clear();
    // The old anchors belong to the previous circle; the next GetAnchorPositions records new ones.
    _anchorsRecorded = false;

    if (GameObject* lm = _lineMgr.get())
        if (auto* line = lm->getComponent<engine::Line>()) {
            line->setColor(_theme);
            line->clearPoints();
        }
    if (GameObject* g = _guessMgr.get())
        if (auto* im = g->getComponent<engine::Image>()) im->setColor(_theme);
    for (const char* name : {"PowerUp1Button", "PowerUp2Button", "PowerUp3Button"})
        if (GameObject* b = world().find(name))
            if (auto* p = b->getComponent<PowerUpButton>()) p->updateColor(_theme);
    // The round buttons around the wheel wear the region's colour too.
    for (const char* name : {"PowerUp1Button", "PowerUp2Button", "PowerUp3Button", "ShuffleButton", "Header_Left/Back/BackButton"})
        if (GameObject* b = world().find(name))
            if (auto* im = b->getComponent<engine::Image>()) im->setColor(_theme);
    if (PuzzleServices::Installed())
        if (const auto& tint = PuzzleServices::Get().themeChanged) tint(_theme);
}

// ---- selection --------------------------------------------------------------

std::string InterfaceMgr::GetCurrentWord() const {
    std::string w;
    for (auto& r : _currentLetters)
        if (Letter* l = r.get()) w += l->GetLetterType();
    return w;
}

// The letter joins the list before OnGuessChanged, which rebuilds the word from that list.
void InterfaceMgr::Select(Letter& letter) {
    PuzzleServices::Sound(Audio::Event::INCREMENT_LETTER);
    _currentLetters.push_back(&letter);
    OnGuessChanged();
    letter.SetHighlighted(true, _theme);
}

void InterfaceMgr::Deselect(Letter& letter) {
    letter.SetHighlighted(false, _theme);
    PuzzleServices::Sound(Audio::Event::DECREMENT_LETTER);
    // Must come before OnGuessChanged, or the shown word would still contain the letter.
    std::erase_if(_currentLetters, [&](const Ref<Letter>& r) { return r.get() == &letter; });
    OnGuessChanged();
}

void InterfaceMgr::OnStartInput() {
    // Set before Select below, because OnGuessChanged leaves the guess text alone while no input
    // is in progress.
    _inputStarted = true;
    _guessShown.clear();
    if (GameObject* g = _guessMgr.get())
        if (GameObject* t = g->find("Text"))
            if (auto* text = t->getComponent<engine::Text>()) text->setText("");
    // The first letter is taken from _curLetter, so callers set that before they call this.
    if (Letter* l = _curLetter.get()) Select(*l);
    if (BoardMgr* b = Board()) b->OutlineEnd();
}

void InterfaceMgr::OnEnterLetter(Letter& letter) {
    _curLetter = &letter;
    // From here the pointer owns the word, even one that was begun by typing.
    _keyboardInput = false;
    if (!_inputStarted) {
        OnStartInput();
        // OnStartInput has already selected this letter; going on would treat it as entered a
        // second time.
        return;
    }
    auto pos = std::find_if(_currentLetters.begin(), _currentLetters.end(),
                            [&](const Ref<Letter>& r) { return r.get() == &letter; });
    // Stays empty when the letter is not yet in the word; otherwise it holds its position there,
    // from which WheelRules decides.
    std::optional<size_t> at;
    if (pos != _currentLetters.end()) at = static_cast<size_t>(pos - _currentLetters.begin());
    switch (WheelRules::OnEnter(_currentLetters.size(), at)) {
    case WheelRules::Enter::SELECT: Select(letter); break;
    case WheelRules::Enter::DESELECT_LAST:
        // Removes the last letter of the word, not the one just entered. The list must not be
        // empty when the rules give this answer.
        if (Letter* last = _currentLetters.back().get()) Deselect(*last);
        break;
    case WheelRules::Enter::NOTHING: break;
    }
}

// Leaving a letter does not deselect it; the word goes on until release.
void InterfaceMgr::OnExitLetter(Letter&) { _curLetter = nullptr; }

void InterfaceMgr::OnGuessChanged() {
    std::string word = GetCurrentWord();
    setBool(PuzzleAnimator(), "Guessing", _inputStarted && !word.empty());
    // Once input has ended the text is left as it is, so the finished word stays readable and
    // FlyLetters can start from it.
    if (!_inputStarted) return;
    _guessShown = word;
    if (GameObject* g = _guessMgr.get()) {
        if (GameObject* t = g->find("Text"))
            if (auto* text = t->getComponent<engine::Text>()) text->setText(word);
        // The pill grows with the word.
        float w = std::max(GUESS_MIN_WIDTH, GUESS_PADDING + GUESS_LETTER_WIDTH * static_cast<float>(word.size()));
        // Rounds to the nearest multiple of 4: 203 / 4 = 50.75 rounds to 51, giving 204.
        g->rect().sizeDelta.x = std::round(w / 4) * 4;
    }
}

void InterfaceMgr::OnEndInput() {
    // Lowered first, so the OnGuessChanged calls below turn "Guessing" off without blanking the
    // displayed word.
    _inputStarted = false;
    _keyboardInput = false;
    std::string word = GetCurrentWord();
    if (word.empty()) {
        OnGuessChanged();
        return;
    }
    BoardMgr* board = Board();
    if (board) board->OutlineStart();

    // A word the rules decline to evaluate keeps the result NONE: its letters pop and are
    // released, but the board is not asked and the combo stays.
    bool evaluate = WheelRules::Evaluates(word, _forceWord);
    BoardMgr::GUESS result = BoardMgr::GUESS::NONE;
    if (evaluate && board) result = board->OnGuess(word);
    _lastResult = result;

    for (auto& r : _currentLetters)
        if (Letter* l = r.get()) {
            l->SetHighlighted(false, _theme);
            // Only a wrong guess wiggles; repeats and unevaluated words pop like correct ones.
            l->SetTrigger(result == BoardMgr::GUESS::INCORRECT ? "Wiggle" : "Pop");
        }

    if (evaluate) {
        engine::Animator* puzzle = PuzzleAnimator();
        switch (result) {
        case BoardMgr::GUESS::CORRECT_BONUS: PuzzleServices::Sound(Audio::Event::BONUS_WORD); break;
        case BoardMgr::GUESS::REPEAT: PuzzleServices::Sound(Audio::Event::REPEAT_GUESS); break;
        case BoardMgr::GUESS::INCORRECT:
            _combo = WheelRules::NextCombo(_combo, result);
            PuzzleServices::Sound(Audio::Event::INCORRECT_GUESS);
            setTrigger(puzzle, "IncorrectGuess");
            break;
        case BoardMgr::GUESS::CORRECT_PUZZLE: {
            Pellix::Audio::EventParams p;
            // Sound and praise get the combo as it stood before this word; it advances only
            // afterwards. Bonus words and repeats leave it unchanged.
            p.Set("combo", _combo);
            PuzzleServices::Sound(Audio::Event::WORD_COMBO, p);
            if (WordPraise* praise = WordPraise::Find(world())) praise->OnWordFound(static_cast<int>(word.size()), _combo);
            _combo = WheelRules::NextCombo(_combo, result);
            break;
        }
        default: break;
        }
        // A repeat passes here too, so it also fires "CorrectGuess" and is reported to the
        // tutorial.
        if (result != BoardMgr::GUESS::INCORRECT) {
            setTrigger(puzzle, "CorrectGuess");
            TutorialMoments::Report("onWordGuessed", word);
        }
    }
    // For a bonus word letters fly as well, but only as many as the board has tiles queued.
    if (result == BoardMgr::GUESS::CORRECT_PUZZLE || result == BoardMgr::GUESS::CORRECT_BONUS) FlyLetters(word);

    Pellix::Audio::EventParams reset;
    // The count has to be read before the list is cleared below.
    reset.Set("count", static_cast<int>(_currentLetters.size()));
    PuzzleServices::Sound(Audio::Event::RESET_LETTER, reset);
    _currentLetters.clear();
    OnGuessChanged();
}

void InterfaceMgr::CancelSelection() {
    // Drops the word without asking the board. The reset sound plays only if something was
    // selected, so the call made on every puzzle load is silent for an empty selection.
    bool had = !_currentLetters.empty();
    for (auto& r : _currentLetters)
        if (Letter* l = r.get()) l->SetHighlighted(false, _theme);
    if (had) {
        Pellix::Audio::EventParams reset;
        reset.Set("count", static_cast<int>(_currentLetters.size()));
        PuzzleServices::Sound(Audio::Event::RESET_LETTER, reset);
    }
    _currentLetters.clear();
    _inputStarted = false;
    _keyboardInput = false;
    _curLetter = nullptr;
    OnGuessChanged();
}

bool InterfaceMgr::CancelWord() {
    // Returns whether a word was in progress; if none was, the letters' input is left as it is.
    if (!_inputStarted) return false;
    CancelSelection();
    for (Letter* l : ActiveLetters()) l->setInputEnabled(false);
    return true;
}

// ---- keyboard ---------------------------------------------------------------

bool InterfaceMgr::AcceptsKeyboard() const {
    if (!gameObject().activeInHierarchy()) return false;
    BoardMgr* b = Board();
    // Typing needs a loaded board that is not yet completed.
    if (!b || !b->BoardID() || b->Completed()) return false;
    if (_inputStarted && !_keyboardInput) return false;  // a drag is in progress
    // A popup over the board has the keyboard (the sign-in sheet's fields),
    // as it has the pointer.
    if (PopupManager* popups = PopupManager::Find(world()); popups && popups->TopmostPopup()) return false;
    CanvasFlow* flow = CanvasFlow::Find(world());
    // Without a CanvasFlow in the world the screen is not checked and typing is accepted.
    return !flow || flow->PuzzleOnScreen();
}

void InterfaceMgr::OnTypedText(std::string_view utf8) {
    for (char ch : utf8) {
        // Asked again for each character, since selecting one may change the answer for the next.
        if (!AcceptsKeyboard()) return;
        char c = ch;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // The text is read byte by byte; the bytes of a multi-byte UTF-8 character all fall
        // outside A to Z and are skipped.
        if (c < 'A' || c > 'Z') continue;
        std::vector<Letter*> letters = ActiveLetters();
        // Sorted by slot, so the choice between equal letters follows their slot numbers and not
        // the order of the child objects.
        std::sort(letters.begin(), letters.end(), [](Letter* a, Letter* b) { return a->GetLetterSlot() < b->GetLetterSlot(); });
        std::vector<std::string> types;
        std::vector<bool> used;
        for (Letter* l : letters) {
            types.push_back(l->GetLetterType());
            // Runs parallel to types, so a repeated letter can be typed again. With slots E, T, E
            // and the first E taken, used is true, false, false, and the second E is still open.
            used.push_back(std::any_of(_currentLetters.begin(), _currentLetters.end(),
                                       [&](const Ref<Letter>& r) { return r.get() == l; }));
        }
        std::optional<size_t> free = WheelRules::FirstFree(types, used, c);
        // A letter that is not on the wheel, or is used up, is ignored and the rest of the text
        // goes on.
        if (!free) continue;
        Letter* pick = letters[*free];
        if (!_inputStarted) {
            _keyboardInput = true;
            // Lent to OnStartInput, which selects whatever _curLetter holds, and cleared
            // afterwards because the pointer is not on that letter.
            _curLetter = pick;
            OnStartInput();
            _curLetter = nullptr;
        } else {
            Select(*pick);
        }
    }
}

void InterfaceMgr::OnKey(engine::Key key) {
    // Keys act only on a word begun by typing, so Enter cannot end a drag.
    if (!_keyboardInput || !AcceptsKeyboard()) return;
    switch (key) {
    case engine::Key::Backspace:
        if (!_currentLetters.empty())
            if (Letter* last = _currentLetters.back().get()) Deselect(*last);
        // With the last letter gone the input is ended too, so the next typed letter starts a new
        // word.
        if (_currentLetters.empty()) CancelSelection();
        break;
    case engine::Key::Enter: OnEndInput(); break;
    default: break;
    }
}

// ---- the line ---------------------------------------------------------------

void InterfaceMgr::DrawLine() {
    GameObject* lm = _lineMgr.get();
    if (!lm) return;
    auto* line = lm->getComponent<engine::Line>();
    if (!line) return;
    // Rebuilt on every update, so the line follows letters that move and disappears when the
    // selection is empty.
    _points.clear();
    const auto& rt = lm->rect();
    for (auto& r : _currentLetters)
        if (Letter* l = r.get()) _points.push_back(rt.worldToLocal(l->WorldCenter()));
    // The loose end to the pointer is drawn only in a drag that has a letter and can take more.
    // With all six of six letters selected, the line ends at the last one.
    if (_inputStarted && !_keyboardInput && !_points.empty() && static_cast<int>(_currentLetters.size()) < _letterCount)
        if (engine::Engine* eng = world().engine()) _points.push_back(rt.worldToLocal(eng->input().pointerPosition()));
    line->setPoints(_points);
}

// ---- flying letters ---------------------------------------------------------

void InterfaceMgr::FlyLetters(const std::string& word) {
    // Sends a copy of each letter from the guess display to the next queued tile and reveals the
    // tile when the copy lands.
    BoardMgr* board = Board();
    GameObject* layer = _flyLayer.get();
    if (!board) return;
    // Where each letter sits on the guess display.
    std::vector<Vec2> from;
    GameObject* textObj = _guessMgr ? _guessMgr->find("Text") : nullptr;
    float fontSize = 70;
    if (textObj) {
        if (auto* t = textObj->getComponent<engine::Text>()) fontSize = t->shownSize();
        const auto& trt = textObj->rect();
        Vec2 c = trt.rect().center();
        float advance = fontSize * 0.74f;
        float n = static_cast<float>(word.size());
        for (size_t i = 0; i < word.size(); ++i)
            from.push_back(trt.localToWorld({c.x + (static_cast<float>(i) - (n - 1) / 2) * advance, c.y}));
    }
    // Without a layer, template or starting points the tiles are revealed at once, so the word
    // still appears on the board.
    bool canFly = layer && world().hasTemplate(flyingLetterTemplate) && !from.empty();
    Ref<InterfaceMgr> self(this);
    for (size_t i = 0; i < word.size(); ++i) {
        Tile* tile = board->PopTileQueue();
        // The queue may hold fewer tiles than the word has letters; the remaining letters then do
        // not fly.
        if (!tile) break;
        // The tile may be destroyed while its letter is in the air, so the landing checks this
        // Ref.
        Ref<Tile> target(tile);
        if (!canFly) {
            tile->Reveal(true);
            continue;
        }
        GameObject* fly = world().instantiate(flyingLetterTemplate, layer);
        if (GameObject* t = fly->findInDescendants("Text"))
            if (auto* text = t->getComponent<engine::Text>()) {
                text->setText(std::string(1, word[i]));
                if (_darkMode) text->setShadow(true);
            }
        if (auto* im = fly->getComponent<engine::Image>()) im->setColor(_theme);

        const auto& lrt = layer->rect();
        float layerScale = lrt.worldMatrix().uniformScale();
        float flyW = fly->rect().sizeDelta.x > 0 ? fly->rect().sizeDelta.x : 100.f;
        GameObject& to = tile->gameObject();
        Vec2 end = to.rect().localToWorld(to.rect().rect().center());
        float tileW = to.rect().rect().w * to.rect().worldMatrix().uniformScale();
        // Makes the copy land at the tile's size. A tile 60 wide in the world, a copy 100 wide and
        // a layer scale of 2 give 60 / 200 = 0.3.
        float endScale = layerScale > 0 ? tileW / (flyW * layerScale) : 1.f;
        // The layer's scale cancels out, so the start depends on the shown font size: 70 * 1.25 /
        // 100 = 0.875 for a copy 100 wide.
        float startScale = layerScale > 0 ? (fontSize * 1.25f * lrt.worldMatrix().uniformScale() / layerScale) / flyW : 0.6f;
        Vec2 start = from[std::min(i, from.size() - 1)];
        fly->rect().setAnchor({0.5f, 0.5f});
        // With the anchor in the middle, the position is an offset from the layer's centre, so
        // that centre is subtracted.
        fly->rect().anchoredPosition = lrt.worldToLocal(start) - lrt.rect().center();
        fly->rect().scale = {startScale, startScale};
        // A curve that bows sideways and up, alternating by letter.
        Vec2 d = end - start;
        Vec2 mid = start + d * 0.5f;
        float side = (i % 2 == 0) ? 1.f : -1.f;
        Vec2 perp{-d.y, d.x};
        float len = d.length();
        // If start and end coincide there is no direction to normalise, and dividing by zero must
        // be avoided.
        if (len > 0) perp = perp / len;
        // For a flight from (0, 0) to (0, 100) the control point is (-22, 35) for even letters and
        // (22, 35) for odd ones, so neighbours part to opposite sides.
        Vec2 control = mid + perp * (len * 0.22f * side) + Vec2{0, -len * 0.15f};
        engine::Bezier path = engine::Bezier::quadratic(start, control, end);
        float delay = static_cast<float>(i) * LETTER_STAGGER_SECONDS;
        ++_inFlight;
        Ref<GameObject> flyRef(fly);
        auto& tw = world().tweens();
        engine::TweenOptions grow;
        grow.delay = delay;
        grow.ease = engine::Ease::QuadInOut;
        // Shares delay, duration and easing with the movement below, so the copy reaches its final
        // size just as it arrives.
        tw.scaleTo(fly, {endScale, endScale}, LETTER_FLIGHT_SECONDS, grow);
        tw.moveAlong(fly, path, LETTER_FLIGHT_SECONDS,
                     {.delay = delay,
                      .ease = engine::Ease::QuadInOut,
                      .onComplete = [self, target, flyRef] {
                          // Interface, copy and tile are checked separately because each may be
                          // gone by now. The tile is revealed even if the interface no longer
                          // exists.
                          if (InterfaceMgr* m = self.get()) --m->_inFlight;
                          if (GameObject* f = flyRef.get()) f->world().destroy(f);
                          if (Tile* t = target.get()) t->Reveal(true);
                      }});
    }
}

// ---- shuffle anchors --------------------------------------------------------

const std::vector<Vec2>& InterfaceMgr::GetAnchorPositions() {
    // Only the first call after a load records positions; later calls return the same circle even
    // when letters have moved. The result refers to a member that the next load clears.
    if (!_anchorsRecorded) {
        _letterAnchors.clear();
        for (Letter* l : ActiveLetters()) _letterAnchors.push_back(l->gameObject().rect().anchoredPosition);
        // An active layout would pull the letters back into its own arrangement while they are
        // being moved.
        if (GameObject* radial = _radial.get())
            if (auto* layout = radial->getComponent<engine::RadialLayoutGroup>()) layout->setEnabled(false);
        _anchorsRecorded = true;
    }
    return _letterAnchors;
}
