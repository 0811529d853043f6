/*
 * Lets the player choose between the progress on this device and the cloud copy when the two
 * conflict. Create opens the window, or refills the one already open, with a summary of each side.
 * A button press goes through VerifyChoice, which may ask for confirmation, then to the account's
 * ResolveConflict, and ends in SyncAfterAccountResolution, which syncs and closes the window.
 * Those answers can come later, so the callbacks hold a Ref and look the window up again, while
 * _waiting lets only one choice through.
 */
#include "ui/AccountResolver.h"

#include <iomanip>
#include <locale>
#include <sstream>

#include "account/TesraAccount.h"
#include "core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/Text.h"
#include "ui/PopupManager.h"
#include "ui/UiServices.h"

// The window now open, if any; closePopup and onDestroy clear it.
engine::Ref<AccountResolver> AccountResolver::_window;

namespace {

// The device's short date or time form of a moment.
std::string format(const std::tm& t, const char* pattern) {
    std::ostringstream out;
    try {
        out.imbue(std::locale(""));
    } catch (const std::exception&) {
        // An unknown locale in the environment: the classic forms.
    }
    out << std::put_time(&t, pattern);
    return out.str();
}

// A label missing from the window is skipped, and the rest are still filled.
void setText(const engine::Ref<engine::Text>& label, const std::string& text) {
    if (auto* t = label.get()) t->setText(text);
}

} // namespace

AccountResolver::AccountDeets AccountResolver::LiveDeets() {
    Pellix::AccountManager* account = UiServices::LoadedAccount();
    // Without a loaded account the local side is an empty summary.
    if (!account) return {};
    return AccountDeets::FromLive(*account, account->GetValue<int>("progression.level", 0));
}

bool AccountResolver::AccountsAreEqual(const Pellix::Dict* cloudProgress) {
    // Only what AccountDeets holds is compared, so copies that differ elsewhere in the document
    // still count as equal.
    return AccountDeets::FromDocument(cloudProgress) == LiveDeets();
}

AccountResolver* AccountResolver::Create(int conflict, const std::string& cloudDeviceID, const Pellix::Dict* cloudProgress) {
    engine::World* world = engine::World::current();
    return world ? Create(*world, conflict, cloudDeviceID, cloudProgress) : nullptr;
}

AccountResolver* AccountResolver::Create(engine::World& world, int conflict, const std::string& cloudDeviceID,
                                         const Pellix::Dict* cloudProgress) {
    PopupManager* popups = PopupManager::Find(world);
    if (!popups) return nullptr;
    AccountResolver* w = _window.get();
    // A window on its way out cannot be refilled, so a new one takes its place in _window even
    // before the old one is destroyed.
    if (!w || w->IsClosing()) {
        // The cast gives null if no popup was made or if the template's window is of another type;
        // Create then returns null.
        w = dynamic_cast<AccountResolver*>(popups->CreatePopup(TEMPLATE));
        _window = engine::Ref<AccountResolver>(w);
    }
    if (!w) return nullptr;
    w->_conflict = conflict;
    w->_cloudDeviceID = cloudDeviceID;
    // Both summaries must be set before Initialize, which calls fill to show them.
    w->_cloud = AccountDeets::FromDocument(cloudProgress);
    w->_local = LiveDeets();
    w->Initialize(conflict, popups->PopupCanvas());
    return w;
}

void AccountResolver::Initialize(int conflict, engine::Canvas* parentCanvas) {
    _conflict = conflict;
    // The base set-up runs once per window, while fill runs on every call so a reused window shows
    // the new conflict.
    if (!IsInitialized()) PopupWindow::Initialize(parentCanvas);
    fill();
}

// Takes seconds since the Unix epoch and gives the device's local time, so both sides' dates are
// shown in the same zone. localtime_r writes into our own struct instead of a shared static one.
std::tm AccountResolver::ConvertTimestamp(long long utcTimestamp) {
    const std::time_t t = static_cast<std::time_t>(utcTimestamp);
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

void AccountResolver::fill() {
    const auto show = [](const AccountDeets& d, const engine::Ref<engine::Text>& level, const engine::Ref<engine::Text>& brain,
                         const engine::Ref<engine::Text>& coins, const engine::Ref<engine::Text>& date,
                         const engine::Ref<engine::Text>& time) {
        const std::tm when = ConvertTimestamp(d.lastUpdate);
        setText(level, std::to_string(d.level));
        setText(brain, std::to_string(d.brainPower));
        setText(coins, std::to_string(d.gold));
        // The date follows the device's locale, but the time is 24-hour everywhere: five past
        // three in the afternoon is 15:05.
        setText(date, format(when, "%x"));
        setText(time, format(when, "%H:%M"));
    };
    for (const engine::Ref<engine::Button>& b : {buttonLocal, buttonCloud})
        if (auto* button = b.get())
            if (auto* label = button->gameObject().find("Text"))
                if (auto* t = label->getComponent<engine::Text>()) t->setText("KEEP");
    show(_local, textLocalLevel, textLocalBrainPower, textLocalCoins, textLocalDate, textLocalTime);
    show(_cloud, textCloudLevel, textCloudBrainPower, textCloudCoins, textCloudDate, textCloudTime);
}

// Called from both awake and start, so a button reference filled in between the two is picked up
// by the second call.
void AccountResolver::bindButtons() {
    _localBinding.bind(buttonLocal.get(), [this] { onLocalChosen(); });
    _cloudBinding.bind(buttonCloud.get(), [this] { onCloudChosen(); });
}

void AccountResolver::awake() {
    PopupWindow::awake();
    bindButtons();
}

void AccountResolver::start() {
    PopupWindow::start();
    bindButtons();
}

void AccountResolver::VerifyChoice(const AccountDeets& chosen, const AccountDeets& notChosen, std::function<void(bool)> cb) {
    // No question is asked when the chosen side is at least equal in both level and gold. Level 12
    // with 300 coins against level 10 with 500 does ask, because 200 coins would be lost. Brain
    // power and dates play no part.
    if (chosen.level >= notChosen.level && chosen.gold >= notChosen.gold) {
        cb(true);
        return;
    }
    PopupManager* popups = PopupManager::Find(world());
    // With no popup manager cb is not called; _waiting is not set yet, so the buttons still
    // respond.
    if (!popups) return;
    ConfirmCancelPopup::Config cfg;
    cfg.title = "ARE YOU SURE?";
    // The body describes the side that is not chosen, since that is the progress given up.
    cfg.body = "All progress for the following account will be lost:\n\nLevel " + std::to_string(notChosen.level) + "\n" +
               std::to_string(notChosen.gold) + " Coins";
    cfg.confirm = "OK";
    cfg.cancel = "Cancel";
    // The popup answers after this function has returned, so each handler keeps its own copy of
    // cb.
    cfg.onConfirm = [cb] { cb(true); };
    cfg.onCancel = [cb] { cb(false); };
    popups->ShowConfirmCancelPopup(std::move(cfg));
}

// Reports the choice to whichever of the log and event hooks are set; the event carries the
// conflict and the cloud device's ID as well.
void AccountResolver::record(const std::string& message, const std::string& choice) {
    UiServices* s = UiServices::Get();
    if (!s) return;
    if (s->writeLog) s->writeLog(message, Pellix::Document());
    if (s->writeEvent) {
        Pellix::Document e;
        e.set("Choice", choice);
        e.set("CloudDeviceID", _cloudDeviceID);
        e.set("Conflict", _conflict);
        s->writeEvent("AccountResolverChoice", e);
    }
}

void AccountResolver::onLocalChosen() {
    // Presses are ignored once a choice is being resolved or the window is closing.
    if (_waiting || IsClosing()) return;
    engine::Ref<AccountResolver> self(this);
    VerifyChoice(_local, _cloud, [self](bool verified) {
        AccountResolver* r = self.get();
        Pellix::AccountManager* account = UiServices::LoadedAccount();
        // Checked again because the confirmation may be answered much later: the window or the
        // account may be gone, or another confirmed choice may already have set _waiting.
        if (!verified || !r || !account || r->_waiting) return;
        r->_waiting = true;
        r->record("AccountResolver: Local chosen", "local");
        // The device's own ID with 0 keeps the local side; onCloudChosen passes _cloudDeviceID
        // with 1.
        account->ResolveConflict(account->DeviceID(), r->_conflict, 0, [self](bool success) {
            UiServices* s = UiServices::Get();
            if (s && s->flushLog) s->flushLog();
            // The log is flushed even if the window has been destroyed meanwhile, but the sync
            // below needs the window.
            if (AccountResolver* w = self.get()) w->SyncAfterAccountResolution(success);
        });
    });
}

void AccountResolver::onCloudChosen() {
    if (_waiting || IsClosing()) return;
    engine::Ref<AccountResolver> self(this);
    // The arguments are swapped from onLocalChosen, so the player is asked when this device has
    // the higher level or more gold.
    VerifyChoice(_cloud, _local, [self](bool verified) {
        AccountResolver* r = self.get();
        Pellix::AccountManager* account = UiServices::LoadedAccount();
        if (!verified || !r || !account || r->_waiting) return;
        // Set before ResolveConflict is called, so it already holds if a second confirmation is
        // answered while that runs.
        r->_waiting = true;
        // The step showing belongs to the progress about to be replaced.
        if (UiServices* s = UiServices::Get(); s && s->endTutorial) s->endTutorial();
        r->record("AccountResolver: cloud chosen = " + r->_cloudDeviceID, "cloud");
        account->ResolveConflict(r->_cloudDeviceID, r->_conflict, 1, [self](bool success) {
            UiServices* s = UiServices::Get();
            // The board on screen belongs to the copy just replaced.
            if (s && s->isTitleScreenVisible && !s->isTitleScreenVisible() && s->leavePuzzleForTitle) s->leavePuzzleForTitle();
            if (AccountResolver* w = self.get()) w->SyncAfterAccountResolution(success);
        });
    });
}

void AccountResolver::SyncAfterAccountResolution(bool resolutionSuccess) {
    const std::string success = resolutionSuccess ? "True" : "False";
    Pellix::Log::Debug("Account Resolution Success? " + success);
    if (UiServices* s = UiServices::Get()) {
        if (s->writeLog) s->writeLog("AccountResolver: Resolution success = " + success, Pellix::Document());
        if (s->writeEvent) {
            Pellix::Document e;
            e.set("Success", resolutionSuccess);
            s->writeEvent("AccountResolverResolutionSuccess", e);
        }
        // On failure the resolve is abandoned before the sync, while a success goes straight to
        // it.
        if (s->tesraAccount) {
            // A failed choice ends the resolution: the next resolve finds the
            // conflict again.
            if (!resolutionSuccess) s->tesraAccount->Account().AbandonResolve();
            s->tesraAccount->SyncWithServer(true);
        }
    }
    // Closes after a failure too; a new attempt comes with a new window from Create.
    closePopup();
}

void AccountResolver::closePopup() {
    // Create may already have put a newer window in _window while this one was closing, and that
    // one must stay registered.
    if (_window.get() == this) _window = engine::Ref<AccountResolver>();
    PopupWindow::closePopup();
}

void AccountResolver::onDestroy() {
    // Covers a window destroyed without closePopup, such as when its scene goes away.
    if (_window.get() == this) _window = engine::Ref<AccountResolver>();
    PopupWindow::onDestroy();
}
