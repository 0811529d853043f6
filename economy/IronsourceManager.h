#pragma once
// IronsourceManager — the ad manager: decides when advertisements are
// offered (minimum levels, cooldowns, removed ads and the membership) and
// turns completed ones into rewards. It drives an ad service (the house ads
// on the desktop) with four units: the banner, interstitials between levels
// and on returning to the game, rewarded videos (the puzzle screen's button
// and the rewarded-video popup) and the offerwall.
//
// The service reports on a thread of its own. Its callbacks only queue work
// on pendingActions; onTick (once per frame, on the main thread) runs it in
// arrival order. Only the close time of a rewarded video is taken at once.
// Every outcome is written to telemetry ("VideoAdSuccess"/"VideoAdFailed").
//
// Cooldowns and counters live in the account ("sales." values); the queue,
// the queued rewards and the last close time in memory only.

#include <atomic>
#include <deque>
#include <map>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/EventBus.h"
#include "platform/sdk/AdService.h"

namespace engine {
class World;
}
namespace Audio {
class GameEvents;
}
class LevelMgr;
namespace Pellix {
class AccountManager;
}

class IronsourceManager : public Tesra::Sdk::IAdListener {
public:
    std::string IRONSOURCE_KEY;
    int BANNER_AD_MIN_LEVEL = 15;
    int INTERSTITIAL_AD_MIN_LEVEL = 10;
    int HUD_REWARDED_AD_MIN_LEVEL = 10;
    int AD_SALE_POPUP_INTERVAL = 7;
    std::string UNLIMITED_REWARDED_VIDEO_PLACEMENT = "unlimited_placement";
    std::string HUD_REWARDED_VIDEO_PLACEMENT = "hud_placement";
    std::string DEFAULT_OFFERWALL_PLACEMENT = "DefaultOfferWall";
    static constexpr int STATIC_HUD_REWARDED_VIDEO_MULTIPLIER_INDEX = 1;
    static constexpr int STATIC_HUD_REWARDED_VIDEO_VALUE = 40;
    std::vector<int> HUD_REWARDED_VIDEO_MULTIPLIER_PROGRESSION = {1, 2, 4};
    int HUD_REWARDED_VIDEO_COOLDOWN_SECONDS = 86400;
    int ON_RESUME_POPUP_REFRESH_TIME_SECONDS = 14400;
    static constexpr double ON_RESUME_REWARDED_CLOSED_SECONDS = 1.0;

    struct AdReward {
        std::string placementName;
        std::string rewardKey;
        int rewardAmount = 0;
    };

    Pellix::EventBus<bool> rewardedVideoAvailabilityChanged;
    Pellix::EventBus<bool> offerwallAvailabilityChanged;
    bool mostRecentInterstitialOnResume = false;
    bool initialized = false;
    std::vector<AdReward> queuedAdRewards;

    // What the manager reaches outside the economy; set by the application.
    engine::World* world = nullptr;
    Audio::GameEvents* gameEvents = nullptr;
    // The campaign's current level (default: "progression.level").
    std::function<int()> campaignLevel;
    // The offers it opens (the popup scheduler); empty: nothing opens.
    std::function<bool(bool onResume)> showSalesPopup;
    std::function<bool(bool titleScreen, int levelNum, bool force)> showBuySubscriptionPopup;
    std::function<void()> updateBannerAdEligibility;

    // The service must stop reporting (or be gone) before the manager goes.
    explicit IronsourceManager(Tesra::Sdk::IAdService& sdk);
    ~IronsourceManager() override;

    // ---- set-up ----
    // Called at the application's first frame: onTick on every frame, and
    // the service initialised at the first title screen or puzzle.
    void Initialize(Pellix::EventBus<std::string>& updateEvent, LevelMgr& levels);
    void onTick();
    void InitializePlugin();
    // The application went to the background (true) or came back (false).
    void OnApplicationPause(bool paused);
    // Another player's account took over (a new account, another device's
    // account): the service hears the new player's id, and what the manager
    // holds for the one before (rewards not yet granted, where the last
    // interstitial came from) is dropped.
    void OnAccountReset();

    // ---- qualification ----
    bool UserDisabledAds() const;
    bool PlayerQualifiesForInterstitalAds() const;
    bool InterstitialPoppedUpRecently(bool onResume) const;
    bool RewardedAdJustClosed() const;
    bool PlayerQualifiesForBannerAds() const;
    bool PlayerQualifiesForRewardedVideoAds(const std::string& placementName) const;
    bool HUDRewardedVideoRefreshed() const;
    bool CanShowRewardedVideoAds(const std::string& placementName) const;
    bool PlayerQualifiesForOfferwall(const std::string&) const { return true; }
    bool CanShowOfferwall(const std::string& placementName) const;

    // ---- showing ----
    bool AttemptToShowInterstitialAd(bool onResume);
    bool AttemptToShowBannerAd();
    void ShowBannerAd();
    void HideBannerAd();
    bool AttemptToShowRewardedVideoAd(const std::string& placementName);
    bool AttemptToShowOfferwall(const std::string& placementName);
    void CheckForOfferwallCredits();
    bool AttemptToShowAdSalePopup();

    int GetHudRewardedAdMultiplier() const;
    void IncrementHudRewardedAdMultiplier();
    void GrantQueuedAdRewards();

    // Work waiting for the next frame.
    size_t PendingActions() const;
    double RewardedAdLastClosed() const { return _rewardedAdLastClosed; }

    // ---- the service's callbacks (any thread) ----
    void OnBannerLoaded() override;
    void OnBannerLoadFailed(const Tesra::Sdk::AdError& e) override;
    void OnBannerScreenPresented() override;
    void OnBannerScreenDismissed() override;
    void OnInterstitialOpened() override;
    void OnInterstitialShowSucceeded() override;
    void OnInterstitialLoadFailed(const Tesra::Sdk::AdError& e) override;
    void OnInterstitialShowFailed(const Tesra::Sdk::AdError& e) override;
    void OnInterstitialClosed() override;
    void OnRewardedVideoAvailabilityChanged(bool available) override;
    void OnRewardedVideoOpened() override;
    void OnRewardedVideoRewarded(const Tesra::Sdk::AdPlacement& placement) override;
    void OnRewardedVideoShowFailed(const Tesra::Sdk::AdError& e) override;
    void OnRewardedVideoClosed() override;
    void OnOfferwallAvailable(bool available) override;
    void OnOfferwallShowFailed(const Tesra::Sdk::AdError& e) override;
    void OnOfferwallCredited(const std::map<std::string, std::string>& credits) override;
    void OnOfferwallCreditsFailed(const Tesra::Sdk::AdError& e) override;
    void OnOfferwallClosed() override;

    // The telemetry record of an outcome: a "clientLog" record and an event.
    static void WriteAdRecord(const std::string& name, const std::string& adType, const std::string& placementName = "",
                              const Tesra::Sdk::AdError* error = nullptr, const int* awardAmount = nullptr);

private:
    using Action = std::function<void()>;
    void enqueue(Action action);
    int level() const;
    static double now();
    void onUpdate(const std::string&);
    void OnTitleScreenLoaded(const bool&) { InitializePlugin(); }
    void OnPuzzleLoaded(const int&) { InitializePlugin(); }
    void onAccountReset(Pellix::AccountManager* const&) { OnAccountReset(); }
    // Checks the settings once; a bad one is named in the log and replaced.
    void checkSettings();

    Tesra::Sdk::IAdService& _sdk;
    mutable std::mutex _mutex;
    std::deque<Action> pendingActions;
    std::atomic<double> _rewardedAdLastClosed{0};
    Pellix::EventBus<std::string>* _updateEvent = nullptr;
    LevelMgr* _levels = nullptr;
    Pellix::AccountManager* _account = nullptr;  // whose resets we hear
};
