#pragma once
// HouseAds — the game's own ad service for the desktop, behind IAdService:
// its "ads" are screens made from the game's art that promote the game's
// own features (the daily puzzle, tournaments, the membership). Loading
// takes a moment on the service's worker thread; every outcome reaches the
// listener from that thread, as a mediation service's would.
//
// The screens themselves are the game's (the presenter below): the service
// asks for one, hears when the player closed it and whether it ran to its
// end, and reports that from its worker.
//
//   HouseAds ads;
//   ads.presenter = [](const HouseAds::Show& s, HouseAds::Finished done) { ...; done({true, false}); };
//   ads.SetListener(&manager);
//   ads.Init(key, AdUnit::Interstitial);
//   ads.LoadInterstitial();    // later, from the worker: OnInterstitialReady()
//
// The mode setting makes every load fail (Fail) or never finish (NeverLoad):
// tests and players who run offline use it.

#include "platform/sdk/AdService.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace Tesra::Sdk {

class HouseAds : public IAdService {
public:
    enum class Mode { Serve, Fail, NeverLoad };
    // "serve", "fail" or "never"; nullopt for anything else.
    static std::optional<Mode> ParseMode(const std::string& text);

    // What the screen promotes, in turn.
    enum class Creative { DailyPuzzle, Tournaments, Membership };
    static constexpr int CREATIVE_COUNT = 3;

    struct Show {
        AdUnit unit;
        std::string placementName;  // rewarded videos only
        Creative creative;
    };
    struct Outcome {
        bool completed = false;  // the screen ran to its end (a video was watched through)
        bool clicked = false;
    };
    using Finished = std::function<void(const Outcome&)>;
    // Shows a full-screen ad on the main thread; `done` once it is closed.
    // Without a presenter nothing can be shown.
    using Presenter = std::function<void(const Show&, Finished done)>;
    Presenter presenter;

    // What the service says its rewarded videos pay (the game decides what
    // it grants).
    static constexpr const char* REWARD_NAME = "funds.gold";
    static constexpr int REWARD_AMOUNT = 25;

    // How long a load takes on the worker (wall-clock seconds).
    double loadSeconds = 0.5;

    HouseAds();
    ~HouseAds() override;
    HouseAds(const HouseAds&) = delete;
    HouseAds& operator=(const HouseAds&) = delete;

    void SetMode(Mode mode) { _mode = mode; }
    Mode GetMode() const { return _mode; }

    void SetListener(IAdListener* listener) override;
    void Init(const std::string& appKey, AdUnit unit) override;
    void SetUserId(const std::string& userId) override;
    void ShouldTrackNetworkState(bool track) override { (void)track; }
    void OnApplicationPause(bool paused) override { _paused = paused; }

    void LoadBanner() override;
    void DisplayBanner() override { _bannerShown = true; }
    void HideBanner() override { _bannerShown = false; }

    void LoadInterstitial() override;
    bool IsInterstitialReady() const override { return _interstitialReady; }
    void ShowInterstitial() override;

    bool IsRewardedVideoAvailable() const override { return _rewardedReady; }
    bool IsRewardedVideoPlacementCapped(const std::string&) const override { return false; }
    void ShowRewardedVideo(const std::string& placementName) override;

    bool IsOfferwallAvailable() const override { return false; }
    void ShowOfferwall(const std::string& placementName) override;
    void GetOfferwallCredits() override;

    // ---- for the banner strip (main thread, every frame) ----
    // True while a loaded banner is to be seen.
    bool BannerVisible() const { return _bannerLoaded && _bannerShown; }
    // True once a banner has loaded (it may be hidden for a while).
    bool BannerLoaded() const { return _bannerLoaded; }
    Creative BannerCreative() const { return _bannerCreative; }

    // ---- diagnostics and tests ----
    // While held, the worker keeps its work (loads, reports) until released.
    void HoldReports(bool hold);
    bool Paused() const { return _paused; }
    const std::string& UserId() const { return _userId; }
    // Listener calls made so far (from the worker).
    int CallbacksMade() const { return _callbacks; }
    // Whether the worker has work waiting (a load, a report).
    bool Busy() const;

private:
    using Job = std::function<void()>;
    using Clock = std::chrono::steady_clock;
    void post(Job job, double afterSeconds = 0);
    // Calls the listener from the worker (counts the call).
    void report(const std::function<void(IAdListener&)>& call);
    void worker();
    Creative nextCreative();
    void loadRewardedVideo();

    std::atomic<Mode> _mode{Mode::Serve};
    std::atomic<IAdListener*> _listener{nullptr};
    std::atomic<bool> _interstitialReady{false}, _rewardedReady{false}, _bannerLoaded{false}, _bannerShown{false};
    std::atomic<bool> _paused{false};
    std::atomic<int> _callbacks{0};
    std::atomic<Creative> _bannerCreative{Creative::DailyPuzzle};
    std::string _userId;
    int _creative = 0;
    bool _rewardedInitialized = false;

    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::pair<Clock::time_point, Job>> _jobs;
    int _running = 0;
    bool _hold = false;
    bool _stop = false;
    std::thread _thread;
};

} // namespace Tesra::Sdk
