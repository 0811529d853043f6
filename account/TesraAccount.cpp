/*
 * Turns bus events and server answers into account actions. ResolveAccount asks the store for a
 * verdict, and OnResolved either syncs, takes the cloud copy, or hands over to
 * FetchConflictingDocument. That method settles a conflict itself when the summaries match;
 * otherwise it records it in _accountResolutionInfo and raises _accountNeedsResolution, which
 * ChooseAccountProgress later consumes. A sync can meet a conflict too and joins the same path.
 * Install has to come before InitAccountManager, which subscribes only to the buses it finds in
 * _services at that moment.
 */
#include "account/TesraAccount.h"

#include "account/AccountDeets.h"
#include "core/Log.h"

namespace Pellix {

namespace {
const char kToastInvite[] = "You've received 325 Coins from accepting your friend's invitation!";
const char kToastAccepted[] = "You've received 325 Coins from a friend accepting your invitation!";
} // namespace

// Mirrors the subscriptions of InitAccountManager, because the buses hold callbacks into this
// object. It uses the pointers now in _services, so they must be the ones subscribed to and the
// buses must still exist.
TesraAccount::~TesraAccount() {
    if (_services.appResumedEvent) _services.appResumedEvent->off(EventBus<DravoApp*>::Cb(this, &TesraAccount::OnApplicationResume));
    if (_services.updateEvent) _services.updateEvent->off(EventBus<std::string>::Cb(this, &TesraAccount::OnApplicationUpdate));
    if (_services.puzzleLoaded) _services.puzzleLoaded->off(EventBus<int>::Cb(this, &TesraAccount::OnPuzzleLoaded));
    if (_services.titleScreenLoaded) _services.titleScreenLoaded->off(EventBus<bool>::Cb(this, &TesraAccount::OnTitleScreenLoaded));
    _account.externalDataEvent.off(EventBus<ExternalDataEvent>::Cb(this, &TesraAccount::OnExternalData));
}

std::vector<std::pair<std::string, Value>> TesraAccount::NewDocument() {
    return {
        {"funds.gold", Value(210)},
        {"funds.brainpower", Value(0)},
        {"progression.level", Value(0)},
        {"settings.music", Value(1)},
        {"settings.sound", Value(1)},
    };
}

void TesraAccount::InitAccountManager() {
    // The lambda looks up writeEvent when an event arrives, not here.
    _accountEvents.emplace(_account, [this](const std::string& name, const Document& data) { call(_services.writeEvent, name, data); });
    _accountEvents->WatchAccount();
    _account.Init(&TesraAccount::NewDocument, false);
    _account.externalDataEvent.on(EventBus<ExternalDataEvent>::Cb(this, &TesraAccount::OnExternalData));
    if (_services.appResumedEvent) _services.appResumedEvent->on(EventBus<DravoApp*>::Cb(this, &TesraAccount::OnApplicationResume));
    if (_services.updateEvent) _services.updateEvent->on(EventBus<std::string>::Cb(this, &TesraAccount::OnApplicationUpdate));
    if (_services.puzzleLoaded) _services.puzzleLoaded->on(EventBus<int>::Cb(this, &TesraAccount::OnPuzzleLoaded));
    if (_services.titleScreenLoaded) _services.titleScreenLoaded->on(EventBus<bool>::Cb(this, &TesraAccount::OnTitleScreenLoaded));
}

// Neither branch changes the gold balance: both show a toast, and only the invite case also sets a
// flag in the account.
void TesraAccount::OnExternalData(const ExternalDataEvent& e) {
    if (e.source == "extdata.friend-invite") {
        _account.SetValue("meta.referralReward", true, e.source);
        call(_services.showToast, kToastInvite, "");
    } else if (e.source == "extdata.friend-accepted") {
        call(_services.showToast, kToastAccepted, "");
    }
}

// ---- resolution ----

void TesraAccount::ResolveAccount(bool resolveImmediately) {
    // A call during a running resolution is dropped whole, with its argument: a resume passing
    // false cannot undo the true of the loading screen.
    if (_account.ResolveInProgress()) return;
    _resolveImmediately = resolveImmediately;
    _account.ResolveAccount(AccountManager::ResolveCallback(this, &TesraAccount::OnResolved));
}

void TesraAccount::OnResolved(const Dict* const& response) {
    // Set even when there is no response, so that a failed first attempt still lets
    // OnApplicationResume try again.
    _hasResolvedOnce = true;
    if (!response) return;
    call(_services.flushLog);
    // The store has checked the answer: "OK", or a conflict with a device.
    const bool ok = response->getValue<std::string>("result", "") == "OK";
    // Without a "conflict" number, "OK" counts as 0 and syncs, while another result counts as -1
    // and is handled as a conflict.
    const int conflict = response->getValue<int>("conflict", ok ? 0 : -1);
    if (conflict == 0) {
        SyncWithServer(true);
        return;
    }
    const std::string deviceid = response->getValue<std::string>("deviceid", "");
    const bool forced = _services.userSetting && _services.userSetting("forceResolveNewAccounts");
    if (!forced && _account.GetValue<int>("_lut", -1) < 0) {
        // Never changed here: a fresh install of an account that lives on
        // another device takes that device's copy.
        _account.GetAccountDoc(deviceid, [this](const Dict* doc) {
            if (doc) _account.OverwriteAccount(*doc);
            else _account.AbandonResolve();
        });
        return;
    }
    FetchConflictingDocument(conflict, deviceid, _resolveImmediately);
}

void TesraAccount::SyncWithServer(bool afterResolve) {
    _account.SendUnsynced(AccountManager::SyncCallback([this, afterResolve](const Dict* r) { OnSynced(afterResolve, r); }),
                          false);
}

void TesraAccount::OnSynced(bool afterResolve, const Dict* response) {
    // These run before the null check, so a failed sync after a resolution does not hold back
    // invites or the referral award.
    if (afterResolve) {
        call(_services.acceptFriendInvites);
        call(_services.issueReferralAward);
    }
    if (!response) return;
    if (response->getValue<std::string>("result", "???") == "conflict")
        FetchConflictingDocument(response->getValue<int>("conflict", -1), response->getValue<std::string>("deviceid", ""),
                                 false);
}

// Compares the AccountDeets summaries, not whole documents, so copies that differ only outside the
// summary count as equal.
bool TesraAccount::AccountsAreEqual(const Dict* cloudProgress) const {
    const int level = _services.currentLevel ? _services.currentLevel() : _account.GetValue<int>("progression.level", 0);
    return AccountDeets::FromDocument(cloudProgress) == AccountDeets::FromLive(_account, level);
}

void TesraAccount::FetchConflictingDocument(int conflict, const std::string& cloudDeviceID, bool resolveImmediately) {
    _account.GetAccountDoc(cloudDeviceID, [this, conflict, cloudDeviceID, resolveImmediately](const Dict* doc) {
        if (AccountsAreEqual(doc)) {
            // With equal summaries this device's copy is kept: its own ID is named as the winner,
            // then synced.
            _account.ResolveConflict(_account.DeviceID(), conflict, 0, [this](bool ok) {
                if (ok) SyncWithServer(true);
                else _account.AbandonResolve();
            });
            return;
        }
        _accountNeedsResolution = true;
        _accountResolutionInfo.conflict = conflict;
        _accountResolutionInfo.cloudDeviceID = cloudDeviceID;
        // Cleared first, so a failed fetch cannot leave the copy of an earlier conflict beside the
        // new device ID.
        _accountResolutionInfo.accountDoc.reset();
        if (doc) _accountResolutionInfo.accountDoc.emplace(std::make_shared<Document>(doc->doc()));
        if (resolveImmediately) ChooseAccountProgress();
    });
}

// The resolver gets a pointer into _accountResolutionInfo, valid until the next fetch replaces the
// copy. Lowering the flag keeps OnApplicationUpdate from opening it again on the next update.
void TesraAccount::ChooseAccountProgress() {
    if (!_accountNeedsResolution) return;
    const AccountResolutionInfo& info = _accountResolutionInfo;
    call(_services.openResolver, info.conflict, info.cloudDeviceID, info.accountDoc ? &*info.accountDoc : nullptr);
    _accountNeedsResolution = false;
}

// ---- link ----

void TesraAccount::UpdateAccountLinkID(const std::string& linkID, TesraAccountServices::Position btnPos) {
    _account.LinkID(linkID);
    // The flag lives in the account document, so linking again pays nothing. The first link pays
    // 220, or 440 with an active subscription.
    if (!_account.GetValue<bool>("fbreward", false)) {
        AwardGold(LINK_REWARD, "FBLinkReward", true);
        _account.SetValue("fbreward", true, nullptr);
        call(_services.spawnCoins, LINK_REWARD, std::optional<TesraAccountServices::Position>(btnPos));
    }
    ResolveAccount(true);
}

void TesraAccount::UnlinkAccount(std::function<void(bool)> cb) {
    _account.UnlinkAccount([this, cb](bool ok) {
        // The local ID is emptied whatever the outcome, and before cb runs.
        _account.LinkID(std::string());
        if (cb) cb(ok);
    });
}

void TesraAccount::AwardGold(int amount, const std::string& context, bool doubleIfSubscribed) {
    const bool member = doubleIfSubscribed && _account.GetValue<int>("meta.subscription_active", 0) > 0;
    // For example, 3 gives 6 to a subscriber when doubling is requested, and 3 otherwise.
    _account.IncrementValue("funds.gold", member ? amount * 2.0 : amount, 0, context);
}

// ---- events ----

void TesraAccount::OnApplicationResume(DravoApp* const&) {
    if (_hasResolvedOnce && !awaitingLinkID) ResolveAccount(false);
}

void TesraAccount::OnApplicationUpdate(const std::string&) {
    if (_accountNeedsResolution && _services.isTitleScreenVisible && _services.isTitleScreenVisible())
        ChooseAccountProgress();
}

void TesraAccount::OnTitleScreenLoaded(const bool& isInit) {
    if (!isInit) ResolveAccount(false);
}

// Shows at most one prompt per load. A pending conflict goes first and uses up that load, so a
// level prompt due then is skipped.
void TesraAccount::OnPuzzleLoaded(const int& levelNum) {
    if (_accountNeedsResolution) {
        ChooseAccountProgress();
        return;
    }
    if (levelNum == SOCIAL_PROMPT_LEVEL && (!_account.GetValue<bool>("fbreward", false) || !HasValidLinkID())) {
        call(_services.showFacebookConnectPopup);
        return;
    }
    // A missing rating reads as -1, so a stored rating of 0 or more suppresses the popup.
    if (levelNum == RATE_PROMPT_LEVEL && _account.GetValue<int>("meta.starRating", -1) < 0) call(_services.showRateGamePopup);
}

} // namespace Pellix
