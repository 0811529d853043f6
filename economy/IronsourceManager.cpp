/*
 * Decides which ads may be shown, passes the requests to the ad service and turns its callbacks
 * into rewards, records and popups. Callbacks do not act on the game at once: they append an
 * action under a mutex, and onTick, driven by the update event, runs the actions in arrival order.
 * A rewarded video passes through a second queue as well: its reward waits in queuedAdRewards
 * until the close action grants it. Initialize connects the events that drive this, and
 * InitializePlugin checks the settings before it starts the ad units. Cooldowns and counters live
 * in the account, so they follow the player.
 */
#include "economy/IronsourceManager.h"

#include <charconv>

#include "account/AccountManager.h"
#include "audio/content/GameEvents.h"
#include "content/LevelMgr.h"
#include "core/DateTimeUtils.h"
#include "core/Log.h"
#include "core/Value.h"
#include "economy/EconomyServices.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "telemetry/Stream.h"
#include "ui/FlyingGold.h"
#include "ui/PopupManager.h"
#include "ui/ToastMgr.h"

using Tesra::Sdk::AdError;
using Tesra::Sdk::AdUnit;

namespace {
Pellix::AccountManager* account() { return EconomyServices::Account(); }

template <class T>
T accountValue(const char* key, T fallback) {
    // With no loaded account the fallback stands in, so the checks below still work: level 0, ads
    // not removed, no cooldown running.
    Pellix::AccountManager* acc = account();
    return acc ? acc->GetValue<T>(key, fallback) : fallback;
}
} // namespace

IronsourceManager::IronsourceManager(Tesra::Sdk::IAdService& sdk) : _sdk(sdk) { _sdk.SetListener(this); }

IronsourceManager::~IronsourceManager() {
    if (_updateEvent) _updateEvent->off(Pellix::EventBus<std::string>::Cb(this, &IronsourceManager::onUpdate));
    if (_levels) {
        _levels->OnTitleScreenLoaded.off(Pellix::EventBus<bool>::Cb(this, &IronsourceManager::OnTitleScreenLoaded));
        _levels->OnPuzzleLoaded.off(Pellix::EventBus<int>::Cb(this, &IronsourceManager::OnPuzzleLoaded));
    }
    // _account is the account that was subscribed to, which need not be the one installed now.
    if (_account) _account->accountResetEvent.off(Pellix::EventBus<Pellix::AccountManager*>::Cb(this, &IronsourceManager::onAccountReset));
}

double IronsourceManager::now() { return Pellix::DateTimeUtils::GetLocalEpochTime().count(); }

int IronsourceManager::level() const {
    if (campaignLevel) return campaignLevel();
    return accountValue<int>("progression.level", 0);
}

// ---- set-up ----

void IronsourceManager::Initialize(Pellix::EventBus<std::string>& updateEvent, LevelMgr& levels) {
    // A second call would subscribe everything twice, so the first set of events stays.
    if (_updateEvent) return;
    _updateEvent = &updateEvent;
    _levels = &levels;
    updateEvent.on(Pellix::EventBus<std::string>::Cb(this, &IronsourceManager::onUpdate));
    levels.OnTitleScreenLoaded.on(Pellix::EventBus<bool>::Cb(this, &IronsourceManager::OnTitleScreenLoaded));
    levels.OnPuzzleLoaded.on(Pellix::EventBus<int>::Cb(this, &IronsourceManager::OnPuzzleLoaded));
    // Kept for the destructor. account() is null until the account is loaded, so it has to be
    // loaded here for this subscription to be made.
    if ((_account = account()))
        _account->accountResetEvent.on(Pellix::EventBus<Pellix::AccountManager*>::Cb(this, &IronsourceManager::onAccountReset));
}

void IronsourceManager::onUpdate(const std::string&) { onTick(); }

void IronsourceManager::enqueue(Action action) {
    // The lock covers callbacks that arrive on another thread while onTick takes actions out.
    std::lock_guard lock(_mutex);
    pendingActions.push_back(std::move(action));
}

size_t IronsourceManager::PendingActions() const {
    std::lock_guard lock(_mutex);
    return pendingActions.size();
}

void IronsourceManager::onTick() {
    for (;;) {
        Action next;
        {
            // The lock is held only to take one action out. The action runs without it, so it may
            // enqueue another, which this same loop then runs.
            std::lock_guard lock(_mutex);
            if (pendingActions.empty()) return;
            next = std::move(pendingActions.front());
            pendingActions.pop_front();
        }
        try {
            next();
        } catch (const std::exception& e) {
            // One failing action is logged and dropped; the ones behind it still run.
            Pellix::Log::Warning(std::string("IronsourceManager: ") + e.what());
        }
    }
}

void IronsourceManager::checkSettings() {
    auto atLeast = [](int& value, int minimum, int fallback, const char* name) {
        // The minimum itself is allowed: a cooldown of 0 stays 0, while -1 becomes the fallback.
        if (value >= minimum) return;
        Pellix::Log::Warning(std::string("IronsourceManager: the setting ") + name + " is " + std::to_string(value) +
                             ", below " + std::to_string(minimum) + "; " + std::to_string(fallback) + " is used");
        value = fallback;
    };
    atLeast(HUD_REWARDED_VIDEO_COOLDOWN_SECONDS, 0, 86400, "HUD_REWARDED_VIDEO_COOLDOWN_SECONDS");
    atLeast(ON_RESUME_POPUP_REFRESH_TIME_SECONDS, 0, 14400, "ON_RESUME_POPUP_REFRESH_TIME_SECONDS");
    // The interval is a divisor in AttemptToShowAdSalePopup, so 0 must not remain; it becomes 7.
    atLeast(AD_SALE_POPUP_INTERVAL, 1, 7, "AD_SALE_POPUP_INTERVAL");
    atLeast(BANNER_AD_MIN_LEVEL, 0, 15, "BANNER_AD_MIN_LEVEL");
    atLeast(INTERSTITIAL_AD_MIN_LEVEL, 0, 10, "INTERSTITIAL_AD_MIN_LEVEL");
    atLeast(HUD_REWARDED_AD_MIN_LEVEL, 0, 10, "HUD_REWARDED_AD_MIN_LEVEL");
    // GetHudRewardedAdMultiplier falls back on the last element, so the list must have one.
    if (HUD_REWARDED_VIDEO_MULTIPLIER_PROGRESSION.empty()) {
        Pellix::Log::Warning("IronsourceManager: the setting HUD_REWARDED_VIDEO_MULTIPLIER_PROGRESSION is empty; {1, 2, 4} is used");
        HUD_REWARDED_VIDEO_MULTIPLIER_PROGRESSION = {1, 2, 4};
    }
}

void IronsourceManager::InitializePlugin() {
    if (initialized) return;
    initialized = true;
    checkSettings();
    if (Pellix::AccountManager* acc = account())
        if (auto id = acc->AccountID()) _sdk.SetUserId(*id);
    _sdk.ShouldTrackNetworkState(true);
    for (AdUnit unit : {AdUnit::Banner, AdUnit::Interstitial, AdUnit::RewardedVideo, AdUnit::Offerwall}) {
        _sdk.Init(IRONSOURCE_KEY, unit);
        // Loaded ahead, because AttemptToShowInterstitialAd shows only an ad that is ready.
        if (unit == AdUnit::Interstitial) _sdk.LoadInterstitial();
    }
    if (updateBannerAdEligibility) updateBannerAdEligibility();
}

void IronsourceManager::OnApplicationPause(bool paused) {
    if (initialized) _sdk.OnApplicationPause(paused);
}

// Rewards earned but not yet granted belong to the old account and must not be paid to the next
// one.
void IronsourceManager::OnAccountReset() {
    if (!queuedAdRewards.empty())
        Pellix::Log::Debug("IronsourceManager: " + std::to_string(queuedAdRewards.size()) +
                           " ad reward(s) of the replaced account are dropped");
    queuedAdRewards.clear();
    mostRecentInterstitialOnResume = false;
    if (!initialized) return;  // the service hears the id when it starts
    Pellix::AccountManager* acc = account();
    // Without a loaded account the old id is replaced by an empty string.
    _sdk.SetUserId(acc ? acc->AccountID().value_or("") : "");
}

// ---- qualification ----

bool IronsourceManager::UserDisabledAds() const {
    // Either value turns off banners and interstitials; the rewarded video checks do not ask this.
    return accountValue<int>("funds.remove_ads", 0) != 0 || accountValue<int>("meta.subscription_active", 0) > 0;
}

bool IronsourceManager::PlayerQualifiesForInterstitalAds() const {
    return level() >= INTERSTITIAL_AD_MIN_LEVEL && !UserDisabledAds();
}

bool IronsourceManager::InterstitialPoppedUpRecently(bool onResume) const {
    // The cooldown applies only to ads shown on resume. With 14400 seconds, one shown at time 1000
    // holds back the next up to and including 15400.
    if (!onResume) return false;
    return now() <= accountValue<double>("sales.onResumeAdRefreshTime", 0.0);
}

bool IronsourceManager::RewardedAdJustClosed() const {
    // The close callback stores this time directly and not through the queue, so the check holds
    // even before the next onTick.
    const double since = now() - _rewardedAdLastClosed.load();
    Pellix::Log::Debug("It's been " + std::to_string(since) + " seconds since a rewarded ad was closed");
    if (since < ON_RESUME_REWARDED_CLOSED_SECONDS) {
        Pellix::Log::Debug("A rewarded ad was just closed.");
        return true;
    }
    return false;
}

bool IronsourceManager::PlayerQualifiesForBannerAds() const { return !UserDisabledAds() && level() >= BANNER_AD_MIN_LEVEL; }

bool IronsourceManager::HUDRewardedVideoRefreshed() const {
    // A missing time reads as 0, so the video is available until a cooldown has been set.
    return accountValue<double>("sales.hudRewardedVideoRefreshTime", 0.0) < now();
}

bool IronsourceManager::PlayerQualifiesForRewardedVideoAds(const std::string& placementName) const {
    // Only the puzzle screen's placement has a level and a cooldown; other names pass, which is
    // why AttemptToShowRewardedVideoAd checks the name first.
    if (placementName == HUD_REWARDED_VIDEO_PLACEMENT) return level() >= HUD_REWARDED_AD_MIN_LEVEL && HUDRewardedVideoRefreshed();
    return true;
}

bool IronsourceManager::CanShowRewardedVideoAds(const std::string& placementName) const {
    return PlayerQualifiesForRewardedVideoAds(placementName) && _sdk.IsRewardedVideoAvailable() &&
           !_sdk.IsRewardedVideoPlacementCapped(placementName);
}

bool IronsourceManager::CanShowOfferwall(const std::string&) const { return _sdk.IsOfferwallAvailable(); }

// ---- showing ----

bool IronsourceManager::AttemptToShowInterstitialAd(bool onResume) {
    // A refused attempt returns before the cooldown is written, so it does not delay the next one.
    if (!PlayerQualifiesForInterstitalAds() || !_sdk.IsInterstitialReady() || InterstitialPoppedUpRecently(onResume) ||
        RewardedAdJustClosed())
        return false;
    if (onResume)
        if (Pellix::AccountManager* acc = account())
            acc->SetValue("sales.onResumeAdRefreshTime", Pellix::Value(now() + ON_RESUME_POPUP_REFRESH_TIME_SECONDS), nullptr);
    // Remembered for the close and failure callbacks, which pass it to showSalesPopup.
    mostRecentInterstitialOnResume = onResume;
    _sdk.ShowInterstitial();
    return true;
}

bool IronsourceManager::AttemptToShowBannerAd() {
    if (!PlayerQualifiesForBannerAds()) return false;
    // True means that loading was requested; the banner is displayed separately by ShowBannerAd.
    _sdk.LoadBanner();
    return true;
}

void IronsourceManager::ShowBannerAd() { _sdk.DisplayBanner(); }
void IronsourceManager::HideBannerAd() { _sdk.HideBanner(); }

bool IronsourceManager::AttemptToShowRewardedVideoAd(const std::string& placementName) {
    if (placementName != HUD_REWARDED_VIDEO_PLACEMENT && placementName != UNLIMITED_REWARDED_VIDEO_PLACEMENT) {
        Pellix::Log::Warning("IronsourceManager: unknown rewarded video placement \"" + placementName + "\"; no video is shown");
        return false;
    }
    if (!CanShowRewardedVideoAds(placementName)) return false;
    _sdk.ShowRewardedVideo(placementName);
    return true;
}

bool IronsourceManager::AttemptToShowOfferwall(const std::string& placementName) {
    if (!CanShowOfferwall(placementName)) return false;
    _sdk.ShowOfferwall(placementName);
    return true;
}

void IronsourceManager::CheckForOfferwallCredits() { _sdk.GetOfferwallCredits(); }

bool IronsourceManager::AttemptToShowAdSalePopup() {
    Pellix::AccountManager* acc = account();
    if (!acc) return false;
    // Each call counts, whether or not a popup follows. With an interval of 7, a count of 14 gives
    // remainder 0 and asks for the popup; 15 gives 1 and returns false.
    const double attempts = acc->IncrementValue("sales.adSalePopupAttempts", 1, -1, nullptr);
    const long long n = static_cast<long long>(attempts);
    if (n % AD_SALE_POPUP_INTERVAL != 0) return false;
    return showBuySubscriptionPopup && showBuySubscriptionPopup(false, level(), true);
}

int IronsourceManager::GetHudRewardedAdMultiplier() const {
    const auto& p = HUD_REWARDED_VIDEO_MULTIPLIER_PROGRESSION;
    // An index past the end uses the last step: with {1, 2, 4}, index 1 gives 2 and index 3 or
    // more gives 4.
    return p.size() > STATIC_HUD_REWARDED_VIDEO_MULTIPLIER_INDEX ? p[STATIC_HUD_REWARDED_VIDEO_MULTIPLIER_INDEX] : p.back();
}

void IronsourceManager::IncrementHudRewardedAdMultiplier() {
    Pellix::AccountManager* acc = account();
    if (!acc) return;
    int index = acc->GetValue<int>("sales.hudRewardedVideoMultiplierIndex", 0) + 1;
    // With three steps the stored index goes 0, 1, 2; the next call reaches 3, wraps to 0 and
    // starts the cooldown, so HUDRewardedVideoRefreshed stays false until it has passed.
    if (index >= static_cast<int>(HUD_REWARDED_VIDEO_MULTIPLIER_PROGRESSION.size())) {
        index = 0;
        Pellix::Log::Debug("Set 24hr cooldown here");
        acc->SetValue("sales.hudRewardedVideoRefreshTime", Pellix::Value(now() + HUD_REWARDED_VIDEO_COOLDOWN_SECONDS), nullptr);
    }
    acc->SetValue("sales.hudRewardedVideoMultiplierIndex", Pellix::Value(index), nullptr);
}

void IronsourceManager::GrantQueuedAdRewards() {
    Pellix::AccountManager* acc = account();
    bool granted = false;
    for (const AdReward& r : queuedAdRewards) {
        const std::string context = "RewardedVideo:" + r.placementName;
        // Gold goes through the gold award, with doubling for subscribers allowed; other funds are
        // added to the account directly. The coins are spawned with the undoubled amount.
        if (r.rewardKey == "funds.gold") {
            if (FlyingGold* fg = world ? FlyingGold::Find(*world) : nullptr) {
                engine::GameObject* button = r.placementName == HUD_REWARDED_VIDEO_PLACEMENT ? world->find("RewardedVideoButton") : nullptr;
                if (button) {
                    engine::Vec2 p = button->rect().worldPosition();
                    fg->SpawnCoins(r.rewardAmount, FlyingGold::Vec3{p.x, p.y, 0});
                } else {
                    fg->SpawnCoins(r.rewardAmount);
                }
            }
            EconomyServices::AwardGold(r.rewardAmount, context, true);
        } else if (acc) {
            acc->IncrementValue(r.rewardKey, r.rewardAmount, 0, context);
        }
        granted = true;
    }
    // Emptied so that the next close does not grant the same rewards again. Sound and
    // synchronisation follow once for the whole batch.
    queuedAdRewards.clear();
    if (granted) {
        EconomyServices::Sound(Audio::Event::PURCHASE_SUCCESS, Pellix::Audio::EventParams().Set("price", 0.05));
        EconomyServices::SyncWithServer();
    }
}

void IronsourceManager::WriteAdRecord(const std::string& name, const std::string& adType, const std::string& placementName,
                                      const AdError* error, const int* awardAmount) {
    Pellix::Document fields;
    fields.set("VideoAdType", Pellix::Value(adType));
    if (!placementName.empty()) fields.set("PlacementName", Pellix::Value(placementName));
    if (awardAmount) fields.set("AwardAmount", Pellix::Value(*awardAmount));
    if (error && !error->text.empty()) fields.set("Error", Pellix::Value(error->text));
    EconomyServices* s = EconomyServices::Get();
    if (!s || !s->logStream) return;
    s->logStream->WriteLog(name, "clientLog", fields);
    s->logStream->WriteEvent(name, fields);
}

// ---- callbacks: banner ----

void IronsourceManager::OnBannerLoaded() { enqueue([] { WriteAdRecord("VideoAdSuccess", "Banner"); }); }
// The error is captured by value, because the action runs later, when the callback's reference may
// be gone; the pointer is to that copy.
void IronsourceManager::OnBannerLoadFailed(const AdError& e) { enqueue([e] { WriteAdRecord("VideoAdFailed", "Banner", "", &e); }); }
void IronsourceManager::OnBannerScreenPresented() {
    enqueue([this] {
        if (gameEvents) gameEvents->OnBannerScreenPresented();
    });
}
void IronsourceManager::OnBannerScreenDismissed() {
    enqueue([this] {
        if (gameEvents) gameEvents->OnBannerScreenDismissed();
    });
}

// ---- callbacks: interstitial ----

void IronsourceManager::OnInterstitialOpened() {
    enqueue([this] {
        if (gameEvents) gameEvents->OnInterstitialOpened();
    });
}
void IronsourceManager::OnInterstitialShowSucceeded() { enqueue([] { WriteAdRecord("VideoAdSuccess", "Interstitial"); }); }
void IronsourceManager::OnInterstitialLoadFailed(const AdError& e) {
    enqueue([e] { WriteAdRecord("VideoAdFailed", "InterstitialLoad", "", &e); });
}
void IronsourceManager::OnInterstitialShowFailed(const AdError& e) {
    enqueue([this, e] {
        WriteAdRecord("VideoAdFailed", "InterstitialShow", "", &e);
        if (showSalesPopup) showSalesPopup(mostRecentInterstitialOnResume);
    });
}
void IronsourceManager::OnInterstitialClosed() {
    enqueue([this] {
        if (gameEvents) gameEvents->OnInterstitialClosed();
        // showSalesPopup is the fallback for the closes on which no ad-sale popup was shown.
        if (!AttemptToShowAdSalePopup() && showSalesPopup) showSalesPopup(mostRecentInterstitialOnResume);
    });
    // Outside the queue, so the next ad starts loading without waiting for onTick.
    _sdk.LoadInterstitial();
}

// ---- callbacks: rewarded video ----

void IronsourceManager::OnRewardedVideoAvailabilityChanged(bool available) {
    enqueue([this, available] { rewardedVideoAvailabilityChanged.fire(available); });
}
void IronsourceManager::OnRewardedVideoOpened() {
    enqueue([this] {
        if (gameEvents) gameEvents->OnRewardedVideoOpened();
    });
}
void IronsourceManager::OnRewardedVideoRewarded(const Tesra::Sdk::AdPlacement& placement) {
    enqueue([this, placement] {
        WriteAdRecord("VideoAdSuccess", "RewardedVideo", placement.placementName);
        // rfind from position 0 tests the prefix: "funds.gold" passes, "gold" does not. An ad can
        // therefore raise only keys under "funds.".
        if (placement.rewardName.rfind("funds.", 0) != 0) {
            Pellix::Log::Warning("IronsourceManager: the rewarded video's reward key \"" + placement.rewardName +
                                 "\" is not a fund; the reward is dropped");
            return;
        }
        // The puzzle screen's button pays its multiplier times the value.
        const int times = placement.placementName == HUD_REWARDED_VIDEO_PLACEMENT ? GetHudRewardedAdMultiplier() : 1;
        // The amount comes from the game's own setting and is fixed now, not at the grant: a value
        // of 50 with a multiplier of 2 queues 100.
        queuedAdRewards.push_back({placement.placementName, placement.rewardName, STATIC_HUD_REWARDED_VIDEO_VALUE * times});
    });
}
void IronsourceManager::OnRewardedVideoShowFailed(const AdError& e) {
    enqueue([e] { WriteAdRecord("VideoAdFailed", "RewardedVideo", "", &e); });
}
void IronsourceManager::OnRewardedVideoClosed() {
    _rewardedAdLastClosed = now();
    enqueue([this] {
        if (gameEvents) gameEvents->OnRewardedVideoClosed();
        // A reward action queued before this one has already run, so its reward is in the list.
        GrantQueuedAdRewards();
    });
}

// ---- callbacks: offerwall ----

void IronsourceManager::OnOfferwallAvailable(bool available) {
    enqueue([this, available] { offerwallAvailabilityChanged.fire(available); });
}
void IronsourceManager::OnOfferwallShowFailed(const AdError& e) {
    enqueue([e] { WriteAdRecord("VideoAdFailed", "OfferwallShow", "", &e); });
}
void IronsourceManager::OnOfferwallCreditsFailed(const AdError& e) {
    enqueue([e] { WriteAdRecord("VideoAdFailed", "OfferwallCreditsFailed", "", &e); });
}
// Credits earned in the offerwall are asked for as it closes; they arrive through
// OnOfferwallCredited.
void IronsourceManager::OnOfferwallClosed() { _sdk.GetOfferwallCredits(); }

void IronsourceManager::OnOfferwallCredited(const std::map<std::string, std::string>& credits) {
    auto it = credits.find("credits");
    int count = 0;
    if (it != credits.end()) {
        const std::string& t = it->second;
        auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), count);
        // The whole text must be a number: "250" gives 250, while "12a" stops before the end, and
        // an empty, negative or too large one is refused too.
        if (ec != std::errc() || p != t.data() + t.size() || count < 0) {
            Pellix::Log::Warning("IronsourceManager: offerwall credits \"" + t + "\" are not a count; ignored");
            return;
        }
    }
    // A missing "credits" entry also leaves 0: no record, toast or award.
    if (count == 0) return;
    // Applied on the main thread, with the toast, the award and the coins.
    enqueue([this, count] {
        WriteAdRecord("VideoAdSuccess", "Offerwall", "", nullptr, &count);
        if (PopupManager* pm = world ? PopupManager::Find(*world) : nullptr)
            if (ToastMgr* t = pm->GetToastMgr())
                t->ShowToast("Congratulations! Here are your " + std::to_string(count) + " coins", "Free Offers Reward");
        EconomyServices::AwardGold(count, "Offerwall", true);
        if (FlyingGold* fg = world ? FlyingGold::Find(*world) : nullptr) fg->SpawnCoins(count);
    });
}
