/*
 * Shows the bonus words found on the current board in three places. The counter listens to the
 * board's event and displays the number, the button opens and closes a panel, and the list in that
 * panel is rebuilt from the board when it opens.
 */
#include "puzzle/BonusWordsButton.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/Text.h"
#include "puzzle/BoardMgr.h"
#include "puzzle/PuzzleServices.h"

namespace {
// Its address, with the owner, identifies the counter's subscription.
const char kTag = 0;

BoardMgr* findBoard(engine::World& w) {
    engine::GameObject* b = w.find("Board");
    return b ? b->getComponent<BoardMgr>() : nullptr;
}
} // namespace

// ---- counter ----------------------------------------------------------------

void BonusWordsButtonCounter::start() {
    _board = findBoard(world());
    if (BoardMgr* b = _board.get()) {
        b->OnBonusWordFound.on(Pellix::EventBus<int>::Cb(this, &kTag, [this](const int& n) { OnBonusWordFound(n); }));
        // The board may have announced its count before this object started, so the current number
        // is read once here.
        OnBonusWordFound(static_cast<int>(b->FoundBonusWords().size()));
    }
}

void BonusWordsButtonCounter::onDestroy() {
    // The empty handler is a placeholder; owner and tag pick the subscription to remove.
    if (BoardMgr* b = _board.get()) b->OnBonusWordFound.off(Pellix::EventBus<int>::Cb(this, &kTag, [](const int&) {}));
}

void BonusWordsButtonCounter::OnBonusWordFound(int count) {
    engine::GameObject& o = gameObject();
    engine::Text* t = o.getComponent<engine::Text>();
    if (!t)
        if (engine::GameObject* c = o.findInDescendants("Text")) t = c->getComponent<engine::Text>();
    if (t) t->setText(count > 0 ? std::to_string(count) : "");
    // The badge behind the number shows only with a number on it.
    if (engine::GameObject* badge = o.findInDescendants("Badge")) badge->setActive(count > 0);
}

// ---- list -------------------------------------------------------------------

void BonusWordsList::Refresh() {
    engine::GameObject& o = gameObject();
    // Old lines go first, so a missing board or template leaves an empty list.
    for (auto& c : o.children()) world().destroy(c.get());
    BoardMgr* b = findBoard(world());
    if (!b || !world().hasTemplate(lineTemplate)) return;
    for (const std::string& w : b->FoundBonusWords()) {
        engine::GameObject* line = world().instantiate(lineTemplate, &o);
        if (engine::Text* t = line->getComponentInChildren<engine::Text>(true)) t->setText(w);
    }
}

int BonusWordsList::LineCount() const {
    int n = 0;
    // Destroyed lines may still be among the children, so they are skipped.
    for (auto& c : gameObject().children())
        if (!c->destroyed()) ++n;
    return n;
}

// ---- button -----------------------------------------------------------------

void BonusWordsButton::awake() {
    if (auto* b = gameObject().getComponent<engine::Button>()) b->onClick.add([this] { onClicked(); });
}

void BonusWordsButton::onClicked() {
    PuzzleServices::Sound(Audio::Event::BUTTON_DOWN);
    engine::GameObject* p = world().find(panel);
    if (!p) return;
    p->setActive(!p->activeSelf());
    // Refreshed on opening only; words found while the panel stays open appear the next time.
    if (p->activeSelf())
        if (auto* list = p->getComponentInChildren<BonusWordsList>(true)) list->Refresh();
}

void BonusWordsButton::Close() {
    if (engine::GameObject* p = world().find(panel)) p->setActive(false);
}
