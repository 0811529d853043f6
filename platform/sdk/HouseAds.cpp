/*
 * Runs an ad service without a network: a load is a delayed job, and a show is a screen handed to
 * the presenter. Public calls change flags and post jobs to a queue under _mutex; one worker
 * thread runs them in due order, and listener calls are made inside such jobs through report(). A
 * show needs a ready ad and a presenter, whose callback on closing posts the closing reports.
 */
#include "platform/sdk/HouseAds.h"

#include <algorithm>
#include <memory>

#include "core/Log.h"

namespace Tesra::Sdk {

namespace {
const AdError kSetToFail{1, "house ads are set to fail"};
const AdError kNothingLoaded{2, "no ad is loaded"};
const AdError kNoScreen{3, "no screen to show the ad on"};
const AdError kNoOfferwall{4, "house ads have no offerwall"};

// Digits must be lower case: "0a1b2c3d" passes, "0A1B2C3D" does not.
bool isAppKey(const std::string& key) {
    return key.size() == 8 && std::all_of(key.begin(), key.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}
} // namespace

std::optional<HouseAds::Mode> HouseAds::ParseMode(const std::string& text) {
    if (text == "serve") return Mode::Serve;
    if (text == "fail") return Mode::Fail;
    if (text == "never") return Mode::NeverLoad;
    return std::nullopt;
}

// The thread can start here because _thread is declared last: the mutex, queue and flags that
// worker() uses are built by then. Keep it last when adding members.
HouseAds::HouseAds() : _thread([this] { worker(); }) {}

// Jobs still queued are dropped, since worker() tests _stop before it looks at the queue; a job
// already running is finished before join returns.
HouseAds::~HouseAds() {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
    }
    _wake.notify_all();
    _thread.join();
}

void HouseAds::SetListener(IAdListener* listener) { _listener = listener; }

void HouseAds::SetUserId(const std::string& userId) { _userId = userId; }

// With jobs due at 1.0 and 1.5 s, one due at 1.2 goes between them. The wake-up makes the worker
// look at the front again, in case the new job is due before the one it sleeps for.
void HouseAds::post(Job job, double afterSeconds) {
    {
        std::lock_guard lock(_mutex);
        const auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(afterSeconds));
        // Kept in due order; equal times keep their order of posting.
        auto at = std::upper_bound(_jobs.begin(), _jobs.end(), due, [](const auto& t, const auto& e) { return t < e.first; });
        _jobs.insert(at, {due, std::move(job)});
    }
    _wake.notify_all();
}

void HouseAds::report(const std::function<void(IAdListener&)>& call) {
    // Reads the pointer once, so a SetListener on another thread cannot swap it between the test
    // and the call.
    if (IAdListener* l = _listener.load()) call(*l);
    ++_callbacks;
}

void HouseAds::HoldReports(bool hold) {
    {
        std::lock_guard lock(_mutex);
        _hold = hold;
    }
    _wake.notify_all();
}

bool HouseAds::Busy() const {
    std::lock_guard lock(_mutex);
    // _running covers a job that has left the queue but is still executing.
    return !_jobs.empty() || _running > 0;
}

void HouseAds::worker() {
    std::unique_lock lock(_mutex);
    for (;;) {
        if (_stop) return;
        // A hold leaves the due times alone: jobs that fall due meanwhile run one after another on
        // release.
        if (_jobs.empty() || _hold) {
            _wake.wait(lock);
            continue;
        }
        if (Clock::now() < _jobs.front().first) {
            _wake.wait_until(lock, _jobs.front().first);
            continue;
        }
        Job job = std::move(_jobs.front().second);
        _jobs.pop_front();
        ++_running;
        // Unlocked because a job calls the listener, which may call back into the service; post()
        // locks this same non-recursive mutex and would deadlock.
        lock.unlock();
        try {
            job();
        } catch (const std::exception& e) {
            Pellix::Log::Warning(std::string("HouseAds: a report failed: ") + e.what());
        }
        lock.lock();
        --_running;
    }
}

// Banners, interstitials and videos share one turn: 0, 1, 2, then 0 again. The cast relies on
// CREATIVE_COUNT matching the enumerators.
HouseAds::Creative HouseAds::nextCreative() {
    const int c = _creative;
    _creative = (_creative + 1) % CREATIVE_COUNT;
    return static_cast<Creative>(c);
}

void HouseAds::Init(const std::string& appKey, AdUnit unit) {
    if (!isAppKey(appKey))
        Pellix::Log::Warning("HouseAds: the application key \"" + appKey +
                             "\" is not 8 lower-case hexadecimal digits; house ads run without one");
    switch (unit) {
    case AdUnit::Banner:
    case AdUnit::Interstitial: break;  // loaded on request
    case AdUnit::RewardedVideo:
        _rewardedInitialized = true;
        loadRewardedVideo();
        break;
    case AdUnit::Offerwall:
        post([this] { report([](IAdListener& l) { l.OnOfferwallAvailable(false); }); });
        break;
    }
}

void HouseAds::loadRewardedVideo() {
    // The mode is read when the load starts; changing it later does not affect a load already
    // queued.
    switch (_mode.load()) {
    case Mode::NeverLoad: return;
    case Mode::Fail: post([this] { report([](IAdListener& l) { l.OnRewardedVideoAvailabilityChanged(false); }); }, loadSeconds); return;
    case Mode::Serve:
        post([this] {
            // Set before the report, so a listener that asks IsRewardedVideoAvailable() from the
            // callback gets true.
            _rewardedReady = true;
            report([](IAdListener& l) { l.OnRewardedVideoAvailabilityChanged(true); });
        }, loadSeconds);
        return;
    }
}

void HouseAds::LoadBanner() {
    _bannerShown = true;
    // A loaded banner stays loaded, so a call after HideBanner() shows it again without a new load
    // or report.
    if (_bannerLoaded) return;
    switch (_mode.load()) {
    case Mode::NeverLoad: return;
    case Mode::Fail: post([this] { report([](IAdListener& l) { l.OnBannerLoadFailed(kSetToFail); }); }, loadSeconds); return;
    case Mode::Serve: {
        const Creative c = nextCreative();
        post([this, c] {
            // The creative is stored before the flag, so a thread that sees the banner loaded also
            // sees its creative.
            _bannerCreative = c;
            _bannerLoaded = true;
            report([](IAdListener& l) { l.OnBannerLoaded(); });
        }, loadSeconds);
        return;
    }
    }
}

void HouseAds::LoadInterstitial() {
    switch (_mode.load()) {
    case Mode::NeverLoad: return;
    case Mode::Fail: post([this] { report([](IAdListener& l) { l.OnInterstitialLoadFailed(kSetToFail); }); }, loadSeconds); return;
    case Mode::Serve:
        post([this] {
            _interstitialReady = true;
            report([](IAdListener& l) { l.OnInterstitialReady(); });
        }, loadSeconds);
        return;
    }
}

void HouseAds::ShowInterstitial() {
    // With an ad ready but no presenter the ready flag is kept, so the ad can still be shown once
    // a presenter is set.
    if (!_interstitialReady || !presenter) {
        const AdError e = _interstitialReady ? kNoScreen : kNothingLoaded;
        post([this, e] { report([e](IAdListener& l) { l.OnInterstitialShowFailed(e); }); });
        return;
    }
    _interstitialReady = false;
    // Queued before the presenter runs: jobs keep their order of posting, so even a presenter that
    // calls done at once gets Opened reported before Closed.
    post([this] {
        report([](IAdListener& l) { l.OnInterstitialOpened(); });
        report([](IAdListener& l) { l.OnInterstitialShowSucceeded(); });
    });
    presenter({AdUnit::Interstitial, "", nextCreative()}, [this](const Outcome& o) {
        post([this, o] {
            if (o.clicked) report([](IAdListener& l) { l.OnInterstitialClicked(); });
            report([](IAdListener& l) { l.OnInterstitialClosed(); });
        });
    });
}

void HouseAds::ShowRewardedVideo(const std::string& placementName) {
    if (!_rewardedReady || !presenter) {
        const AdError e = _rewardedReady ? kNoScreen : kNothingLoaded;
        post([this, e] { report([e](IAdListener& l) { l.OnRewardedVideoShowFailed(e); }); });
        return;
    }
    _rewardedReady = false;
    post([this] {
        report([](IAdListener& l) { l.OnRewardedVideoAvailabilityChanged(false); });
        report([](IAdListener& l) { l.OnRewardedVideoOpened(); });
        report([](IAdListener& l) { l.OnRewardedVideoStarted(); });
    });
    presenter({AdUnit::RewardedVideo, placementName, nextCreative()}, [this, placementName](const Outcome& o) {
        post([this, o, placementName] {
            // A video closed early reports just Closed, with no Ended and no reward.
            if (o.completed) {
                report([](IAdListener& l) { l.OnRewardedVideoEnded(); });
                const AdPlacement reward{placementName, REWARD_NAME, REWARD_AMOUNT};
                report([reward](IAdListener& l) { l.OnRewardedVideoRewarded(reward); });
            }
            report([](IAdListener& l) { l.OnRewardedVideoClosed(); });
        });
        // Comes after the closing reports are queued, so the listener hears Closed before the next
        // video's availability.
        loadRewardedVideo();
    });
}

void HouseAds::ShowOfferwall(const std::string&) {
    post([this] { report([](IAdListener& l) { l.OnOfferwallShowFailed(kNoOfferwall); }); });
}

void HouseAds::GetOfferwallCredits() {
    post([this] { report([](IAdListener& l) { l.OnOfferwallCredited({{"credits", "0"}}); }); });
}

} // namespace Tesra::Sdk
