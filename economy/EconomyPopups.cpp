/*
 * Pays the daily reward when its popup closes, and asks for a yes or no in the test store. The
 * daily popup has two ways to close: closePopup pays and spawns coins, while an account reset
 * closes it through the base class and pays nothing. Both end the reset subscription first. The
 * shared flag in PopupManager is raised by Initialize and lowered on each way out. The sheet hands
 * its stored callback over at most once, from Answer or from its destruction, whichever comes
 * first.
 */
#include "economy/EconomyPopups.h"

#include "account/AccountManager.h"
#include "audio/content/Events.h"
#include "economy/DailyRewardMgr.h"
#include "economy/EconomyServices.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/Text.h"
#include "ui/FlyingGold.h"
#include "ui/PopupManager.h"

namespace {
// Only the address matters: with the popup's pointer it names the subscription, so off() can match
// a callback whose lambda differs from the one given to on().
const char kResetTag = 0;
using ResetCb = Pellix::EventBus<Pellix::AccountManager*>::Cb;
} // namespace

// ---- DailyRewardPopup ----

void DailyRewardPopup::awake() {
    PopupWindow::awake();
    if (!okButton)
        if (engine::GameObject* o = gameObject().find(OK_BUTTON)) okButton = o->getComponent<engine::Button>();
    _ok.bind(okButton.get(), [this] { closePopup(); });
}

void DailyRewardPopup::Initialize(engine::Canvas* parentCanvas) {
    PopupWindow::Initialize(parentCanvas);
    PopupManager::DailyRewardPopupActive = true;
    if (engine::Text* t = dailyRewardText.get()) t->setText(std::to_string(DailyRewardMgr::DAILY_REWARD_COINS));
    if (EconomyServices* s = EconomyServices::Get(); s && s->account) {
        s->account->accountResetEvent.on(ResetCb(this, &kResetTag, [this](Pellix::AccountManager* const& a) { onAccountReset(a); }));
        _subscribed = true;
    }
}

void DailyRewardPopup::unsubscribe() {
    if (!_subscribed) return;
    _subscribed = false;
    if (EconomyServices* s = EconomyServices::Get(); s && s->account)
        s->account->accountResetEvent.off(ResetCb(this, &kResetTag, [](Pellix::AccountManager* const&) {}));
}

void DailyRewardPopup::onAccountReset(Pellix::AccountManager* const&) {
    // The reward belongs to the account that was replaced: the next check
    // offers it to the new one.
    unsubscribe();
    PopupManager::DailyRewardPopupActive = false;
    _resetting = true;
    // The base version is called directly, because this class's closePopup would pay the reward.
    PopupWindow::closePopup();
}

void DailyRewardPopup::closePopup() {
    // A second press while the popup is closing stops here, so the reward is collected once.
    if (IsClosing() || _resetting) return;
    unsubscribe();
    if (FlyingGold* fg = FlyingGold::Find(world())) {
        engine::GameObject* ok = gameObject().find(OK_BUTTON);
        if (ok) {
            engine::Vec2 p = ok->rect().worldPosition();
            fg->SpawnCoins(DailyRewardMgr::DAILY_REWARD_COINS, FlyingGold::Vec3{p.x, p.y, 0});
        } else {
            fg->SpawnCoins(DailyRewardMgr::DAILY_REWARD_COINS);
        }
    }
    if (EconomyServices* s = EconomyServices::Get(); s && s->dailyRewardMgr) s->dailyRewardMgr->CollectReward();
    PopupManager::DailyRewardPopupActive = false;
    PopupWindow::closePopup();
    // The reminder for tomorrow's reward.
    if (EconomyServices* s = EconomyServices::Get(); s && s->dailyRewardPopupClosed) s->dailyRewardPopupClosed();
}

void DailyRewardPopup::onDestroy() {
    unsubscribe();
    // Both close paths have lowered the flag already; lowering it again could clear it for a popup
    // opened since.
    if (!_resetting && !IsClosing()) PopupManager::DailyRewardPopupActive = false;
    PopupWindow::onDestroy();
}

// ---- TestStoreSheet ----

TestStoreSheet* TestStoreSheet::Open(engine::World& world, const std::string& title, const std::string& price,
                                     std::function<void(bool)> answer) {
    engine::GameObject* canvas = world.find(CANVAS);
    engine::GameObject* o = world.instantiate(TEMPLATE, canvas);
    auto* sheet = o->getComponent<TestStoreSheet>();
    // Without the component nobody could answer, so the object goes and the caller hears false
    // before Open returns nullptr.
    if (!sheet) {
        world.destroy(o);
        if (answer) answer(false);
        return nullptr;
    }
    o->setAsLastSibling();
    sheet->_answer = std::move(answer);
    if (engine::Text* t = sheet->titleText.get()) t->setText(title);
    if (engine::Text* t = sheet->priceText.get()) t->setText(price);
    if (engine::Text* t = sheet->noticeText.get()) t->setText(NOTICE);
    return sheet;
}

void TestStoreSheet::start() {
    _confirm.bind(confirmButton.get(), [this] { Answer(true); });
    _cancel.bind(cancelButton.get(), [this] { Answer(false); });
}

void TestStoreSheet::Answer(bool confirmed) {
    // The callback is taken out before the destroy, so onDestroy finds none and cannot cancel as
    // well. It runs last, from a local, so it may open another sheet.
    auto answer = std::move(_answer);
    _answer = nullptr;
    EconomyServices::Sound(Audio::Event::BUTTON_DOWN);
    if (!gameObject().destroyed()) world().destroy(&gameObject());
    if (answer) answer(confirmed);
}

void TestStoreSheet::onDestroy() {
    // A sheet that goes without an answer cancels.
    if (auto answer = std::move(_answer)) {
        _answer = nullptr;
        answer(false);
    }
}

