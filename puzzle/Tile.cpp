/*
 * Takes a tile from hidden letter to shown letter, for board cells and for the bonus-word button.
 * Initialize writes the letter and colours into the child objects; Reveal then fires an animator
 * trigger, and the clip's finished event returns through animationFinished to onRevealComplete.
 * That either completes the tile or starts a task that waits until vfx is gone. State is read from
 * and raised in the bound model, or in _state when there is none, so Bind decides where progress
 * lives.
 */
#include "puzzle/Tile.h"

#include <algorithm>

#include "content/Word.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/anim/Animator.h"
#include "engine/scene/ui/Image.h"
#include "engine/scene/ui/Text.h"
#include "engine/tasks/Task.h"
#include "engine/tasks/TaskRunner.h"

namespace {

// Polls once per frame. (No capturing predicate in the co_await: a task
// stopped while suspended on such a temporary loses its captures twice
// with g++ 12.)
engine::Task waitForEffect(engine::Ref<Tile> tile) {
    while (tile && !tile->readyToComplete()) co_await engine::nextFrame();
    // The loop also ends when the tile is gone, so the Ref is checked once more before use.
    if (Tile* t = tile.get()) t->markAsComplete();
}

} // namespace

void Tile::awake() { hookAnimator(); }

void Tile::onDestroy() {
    if (engine::Animator* a = animator())
        for (int id : _listenerIds)
            if (id) a->removeListener(id);
}

engine::Animator* Tile::animator() const { return gameObject().getComponent<engine::Animator>(); }

// Called from awake and again from Reveal, so an animator missing at first is picked up later;
// _hooked stays false until one is found and then prevents a second pair of listeners.
void Tile::hookAnimator() {
    if (_hooked) return;
    engine::Animator* a = animator();
    if (!a) return;
    _hooked = true;
    engine::Ref<Tile> self(this);
    _listenerIds[0] = a->onFinished("FadeIn", [self] {
        if (Tile* t = self.get()) t->animationFinished();
    });
    _listenerIds[1] = a->onFinished("Pop", [self] {
        if (Tile* t = self.get()) t->animationFinished();
    });
}

// Both clips end here, but a "Pop" played without a reveal has no _revealPending and must not
// complete the tile again.
void Tile::animationFinished() {
    if (!_revealPending) return;
    _revealPending = false;
    onRevealComplete();
}

void Tile::Bind(BoardModel* model, Signals signals) {
    _model = model;
    _signals = std::move(signals);
}

void Tile::Unbind() {
    // Copied while the model is still set: from the next line on getState answers from _state.
    if (_model) _state = _model->State(GetCell());
    _model = nullptr;
    _signals = {};
}

Tile::STATE Tile::getState() const { return _model ? _model->State(GetCell()) : _state; }

void Tile::SetTrigger(const char* trigger) {
    engine::Animator* a = animator();
    if (a) a->setTriggerOrWarn(trigger);
}

void Tile::setState(STATE state) {
    if (_model) _model->Raise(GetCell(), state);
    else _state = std::max(_state, state);
}

std::string Tile::posAsStr() const { return BoardModel::PosAsStr(GetCell()); }

void Tile::AddWord(const Word& word) {
    // Words are compared by address and kept as plain pointers, so they must outlive the tile.
    if (std::find(_words.begin(), _words.end(), &word) == _words.end()) _words.push_back(&word);
}

void Tile::Initialize(const Word& word, int row, int col, engine::Color colorTheme, bool darkMode) {
    _row = row;
    _col = col;
    AddWord(word);
    // At a crossing the second word is only added to the list; letter and colours stay as the
    // first word set them.
    if (!_letter.empty()) return;
    _letter = std::string(1, word.LetterAt(row, col));
    engine::GameObject& o = gameObject();
    if (auto* text = o.find("Background/Color/Text")) {
        if (auto* t = text->getComponent<engine::Text>()) {
            t->setText(_letter);
            if (darkMode) t->setColor(engine::Color::white());
            t->setShadow(darkMode);
        }
    }
    if (auto* color = o.find("Background/Color")) {
        if (auto* im = color->getComponent<engine::Image>()) {
            engine::Color c = colorTheme;
            c.a = 1.f;
            im->setColor(c);
        }
    }
    if (auto* bg = o.find("Background")) {
        bg->setActive(true);
        if (darkMode)
            if (auto* im = bg->getComponent<engine::Image>()) im->setSpritePath(darkBG);
    }
    if (darkMode)
        if (auto* outline = o.find("Outline"))
            if (auto* im = outline->getComponent<engine::Image>()) im->setSpritePath(lightOutline);
    setState(STATE::EMPTY);
}

namespace {
// The hidden-slot picture goes away once the letter shows; the face (its
// child) stays.
void removeBackgroundOverride(engine::GameObject& tile) {
    if (auto* bg = tile.find("Background"))
        if (auto* im = bg->getComponent<engine::Image>()) im->setAlpha(0.f);
}
} // namespace

void Tile::StartRevealed() {
    if (!animator()) return;
    // Cleared so that a clip still ending cannot complete the tile a second time through
    // animationFinished.
    _revealPending = false;
    SetTrigger("Instant");
    removeBackgroundOverride(gameObject());
    setState(STATE::COMPLETE);
    if (_signals.completed) _signals.completed(*this, true);
}

void Tile::Reveal(bool fromGuess) {
    hookAnimator();
    bool gridTile = !_words.empty();
    if (gridTile) {
        SetTrigger(getState() < STATE::WAITING ? "FadeIn" : "Pop");
        setState(STATE::REVEALED);
        _revealPending = true;
        // With no animator no finished event comes, so the reveal ends here; _revealPending has to
        // be set first or animationFinished would return at once.
        if (!animator()) animationFinished();
    } else {
        SetTrigger("Pop");
    }
    if (_signals.revealed) _signals.revealed(*this, fromGuess);
    if (!_queuedLetters.empty()) {
        // left is the count before this letter: a queued 5 reads 5, 4, 3, 2, 1 over five landings,
        // and the fifth removes the entry and reports the word. Words are served in the order they
        // were queued.
        int left = _queuedLetters.front()--;
        if (left <= 1) {
            _queuedLetters.pop_front();
            if (_signals.bonusWordLanded) _signals.bonusWordLanded();
        }
    }
}

void Tile::onGuessed() { setState(STATE::GUESSED); }

void Tile::onRevealComplete() {
    removeBackgroundOverride(gameObject());
    if (readyToComplete()) {
        markAsComplete();
        return;
    }
    setState(STATE::WAITING);
    // A tile revealed again during the effect keeps its one waiting task; markAsComplete clears
    // the flag.
    if (_waitingForEffect) return;
    _waitingForEffect = true;
    gameObject().tasks().start(waitForEffect(engine::Ref<Tile>(this)), "Tile.waitForEffect");
}

void Tile::markAsComplete() {
    _waitingForEffect = false;
    setState(STATE::COMPLETE);
    if (_signals.completed) _signals.completed(*this, false);
}

void Tile::ToggleBonus(bool isBonus, bool fromGuess) {
    _isBonus = isBonus;
    if (isBonus) SetTrigger("DailyBonus_Activate");
    else SetTrigger(fromGuess ? "DailyBonus_Collect" : "DailyBonus_Deactivate");
}

void Tile::addQueuedLetters(int count) { _queuedLetters.push_back(count); }

void Tile::onClicked() {
    if (_words.empty()) return;
    if (_signals.tapped) _signals.tapped(*this);
}

void Tile::onPointerClick(const engine::PointerEvent&) { onClicked(); }
