#pragma once
// The interface between the game's ad manager and an ad mediation service:
// four ad units (a banner at the bottom of the screen, interstitials,
// rewarded videos, the offerwall), each initialised on its own, and the
// listener the service reports to.
//
// The service may call the listener on a thread of its own (the house ads
// do, from their worker): a listener touches no game state in its
// callbacks, it hands the work to the main thread.

#include <map>
#include <string>

namespace Tesra::Sdk {

enum class AdUnit { Banner, Interstitial, RewardedVideo, Offerwall };

struct AdError {
    int code = 0;
    std::string text;
};

// What a rewarded video pays, as the service reports it.
struct AdPlacement {
    std::string placementName;
    std::string rewardName;  // an account path such as "funds.gold"
    int rewardAmount = 0;
};

class IAdListener {
public:
    virtual ~IAdListener() = default;
    virtual void OnBannerLoaded() {}
    virtual void OnBannerLoadFailed(const AdError&) {}
    virtual void OnBannerClicked() {}
    virtual void OnBannerScreenPresented() {}
    virtual void OnBannerScreenDismissed() {}
    virtual void OnBannerLeftApplication() {}

    virtual void OnInterstitialReady() {}
    virtual void OnInterstitialLoadFailed(const AdError&) {}
    virtual void OnInterstitialOpened() {}
    virtual void OnInterstitialShowSucceeded() {}
    virtual void OnInterstitialShowFailed(const AdError&) {}
    virtual void OnInterstitialClicked() {}
    virtual void OnInterstitialClosed() {}

    virtual void OnRewardedVideoAvailabilityChanged(bool) {}
    virtual void OnRewardedVideoOpened() {}
    virtual void OnRewardedVideoStarted() {}
    virtual void OnRewardedVideoEnded() {}
    virtual void OnRewardedVideoRewarded(const AdPlacement&) {}
    virtual void OnRewardedVideoShowFailed(const AdError&) {}
    virtual void OnRewardedVideoClosed() {}

    virtual void OnOfferwallAvailable(bool) {}
    virtual void OnOfferwallOpened() {}
    virtual void OnOfferwallShowFailed(const AdError&) {}
    // `credits` holds "credits": the count as text.
    virtual void OnOfferwallCredited(const std::map<std::string, std::string>& credits) { (void)credits; }
    virtual void OnOfferwallCreditsFailed(const AdError&) {}
    virtual void OnOfferwallClosed() {}
};

class IAdService {
public:
    virtual ~IAdService() = default;
    virtual void SetListener(IAdListener* listener) = 0;
    // Initialises one unit with the application key (8 lower-case hex digits).
    virtual void Init(const std::string& appKey, AdUnit unit) = 0;
    virtual void SetUserId(const std::string& userId) = 0;
    virtual void ShouldTrackNetworkState(bool track) = 0;
    // The application went to the background (true) or came back (false).
    virtual void OnApplicationPause(bool paused) = 0;

    virtual void LoadBanner() = 0;
    virtual void DisplayBanner() = 0;
    virtual void HideBanner() = 0;

    virtual void LoadInterstitial() = 0;
    virtual bool IsInterstitialReady() const = 0;
    virtual void ShowInterstitial() = 0;

    virtual bool IsRewardedVideoAvailable() const = 0;
    virtual bool IsRewardedVideoPlacementCapped(const std::string& placementName) const = 0;
    virtual void ShowRewardedVideo(const std::string& placementName) = 0;

    virtual bool IsOfferwallAvailable() const = 0;
    virtual void ShowOfferwall(const std::string& placementName) = 0;
    virtual void GetOfferwallCredits() = 0;
};

} // namespace Tesra::Sdk
