/*
 * Handles presses on the hint power-up buttons: checks the token count or the gold, takes the
 * payment and acts on the board. Each button's awake reads its count and starts an account watch,
 * whose reports come back through onFundChanged and redraw the button. Buttons 1 and 3 pay in
 * validate and then run doAction. Button 2 checks that a use can be paid and switches the board's
 * mode, which the cancel button sets back to normal. The services must be installed before awake
 * runs, because it reads the account.
 */
#include "ui/TutorialMoments.h"
#include "puzzle/PowerUpButton.h"

#include "account/AccountManager.h"
#include "core/Value.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/Image.h"
#include "engine/scene/ui/Text.h"
#include "puzzle/BoardMgr.h"
#include "puzzle/PuzzleServices.h"

namespace {

// Null when the world has no "Board" object or that object carries no BoardMgr, so callers test
// the result before using it.
BoardMgr* findBoard(engine::World& w) {
    engine::GameObject* b = w.find("Board");
    return b ? b->getComponent<BoardMgr>() : nullptr;
}

// BoardID is written as an explicit null when there is no board or the board has no id, so the
// event keeps both of its fields.
void writePowerUp(BoardMgr* board, int type) {
    Pellix::Document f;
    f.set("BoardID", board && board->BoardID() ? Pellix::Value(*board->BoardID()) : Pellix::Value(nullptr));
    f.set("Type", type);
    PuzzleServices::WriteEvent("PowerUp", f);
}

} // namespace

std::string PowerUpButton::CounterText(int count) { return count >= 100 ? "99+" : std::to_string(count); }

void PowerUpButton::awake() {
    if (auto* b = gameObject().getComponent<engine::Button>()) _clickId = b->onClick.add([this] { onClicked(); });
    Pellix::AccountManager& acc = PuzzleServices::Account();
    count = acc.GetValue<int>(fundKey, -1);
    // The watch reports later changes, so the starting count has to be read separately, just
    // above. The default of -1 there keeps the button hidden for an account without the key.
    _watcher = acc.watch<int>(fundKey, Pellix::Callback<const Pellix::AccountModification<int>&>(this, &PowerUpButton::onFundChanged));
    _watching = true;
    updateUI();
}

void PowerUpButton::onDestroy() {
    if (_watching) _watcher.stop();
    _watching = false;
    // An id of 0 means no click handler was registered, so there is nothing to remove.
    if (_clickId)
        if (auto* b = gameObject().getComponent<engine::Button>()) b->onClick.remove(_clickId);
}

void PowerUpButton::onFundChanged(const Pellix::AccountModification<int>& mod) {
    // A change without a value means the key has gone; -1 then hides the button again.
    count = mod.value.value_or(-1);
    updateUI();
}

// The sign of count picks the look: -1 hides the whole button, 0 shows the price, 3 shows the
// counter with "3".
void PowerUpButton::updateUI() {
    engine::GameObject& o = gameObject();
    o.setActive(count >= 0);
    engine::GameObject* costObj = o.find("Cost");
    engine::GameObject* counterObj = o.find("Counter");
    if (costObj) {
        costObj->setActive(count == 0);
        if (auto* t = costObj->findInDescendants("Text"))
            if (auto* tx = t->getComponent<engine::Text>()) tx->setText(std::to_string(cost));
    }
    if (counterObj) {
        counterObj->setActive(count > 0);
        if (auto* t = counterObj->findInDescendants("Text"))
            if (auto* tx = t->getComponent<engine::Text>()) tx->setText(CounterText(count));
    }
}

void PowerUpButton::updateColor(engine::Color color) {
    if (engine::GameObject* panel = gameObject().find("Counter/Panel"))
        if (auto* im = panel->getComponent<engine::Image>()) im->setColor(color);
}

// Works from the cached count and leaves it alone when paying; the new number arrives through
// onFundChanged. With no token and a cost of 300, 250 gold returns false, while 300 gold passes
// and is lowered by 300.
bool PowerUpButton::validate(bool validateOnly) {
    Pellix::AccountManager& acc = PuzzleServices::Account();
    if (count <= 0) {
        if (acc.GetValue<int>("funds.gold", 0) < cost) return false;
        if (!validateOnly) acc.IncrementValue("funds.gold", -cost, 0, fundKey + "-buy&use");
    } else if (!validateOnly) {
        // Each payment carries a reason built from the key, such as "funds.random_tip-use", which
        // tells a spent token from a gold purchase.
        acc.IncrementValue(fundKey, -1, 0, fundKey + "-use");
    }
    return true;
}

void PowerUpButton::OpenStore() {
    if (PuzzleServices::Installed() && PuzzleServices::Get().openStore) PuzzleServices::Get().openStore();
}

void PowerUpButton::onClicked() {
    // Without a token and without the gold for a use, the store opens.
    if (validate(false)) doAction();
    else OpenStore();
}

void PowerUp1Button::doAction() {
    PuzzleServices::Sound(Audio::Event::POWERUP_LIGHTBULB);
    BoardMgr* board = findBoard(world());
    writePowerUp(board, 1);
    if (board) board->RevealLetter(1, "random_tip");
    TutorialMoments::Report("onButtonPressed", "PowerUp1Button");
}

void PowerUp3Button::doAction() {
    PuzzleServices::Sound(Audio::Event::POWERUP_LIGHTNING);
    BoardMgr* board = findBoard(world());
    writePowerUp(board, 3);
    if (board) board->RevealLetter(5, "multi_tip");
    TutorialMoments::Report("onButtonPressed", "PowerUp3Button");
}

// Replaces the base handler, so doAction is not used here. The check runs with validateOnly, so
// this press takes neither token nor gold; it only puts the board into target mode.
void PowerUp2Button::onClicked() {
    if (!validate(true)) return OpenStore();
    PuzzleServices::Sound(Audio::Event::BUTTON_DOWN);
    BoardMgr* board = findBoard(world());
    writePowerUp(board, 2);
    if (board) board->setMode(BoardMgr::MODE::POWER_UP_2);
    // A step started by this press puts the board back to normal once it is gone.
    engine::Ref<BoardMgr> target(board);
    // The callback may run after the board is gone, so it holds a Ref and tests it instead of
    // keeping the raw pointer.
    TutorialMoments::Report("onButtonPressed", "PowerUp2Button", [target] {
        if (BoardMgr* b = target.get()) b->setMode(BoardMgr::MODE::NORMAL);
    });
}

void PowerUp2CancelButton::awake() {
    if (auto* b = gameObject().getComponent<engine::Button>()) b->onClick.add([this] { onClicked(); });
}

void PowerUp2CancelButton::onClicked() {
    PuzzleServices::Sound(Audio::Event::BUTTON_DOWN);
    if (BoardMgr* board = findBoard(world())) board->setMode(BoardMgr::MODE::NORMAL);
}
