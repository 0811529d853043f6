#pragma once
// PopupScheduler — the offers the game makes without being asked: the
// membership offer at the title screen and at a puzzle start, the sale offer
// (at the title screen, after the results screen's Play when no interstitial
// showed, after an interstitial, on resume), the banner's eligibility, and
// the rate-the-game popup. These are the popup manager's own decisions; they
// live here, with the economy they offer, and open their popups on the popup
// layer.
//
// An offer the game makes on its own never opens over another popup or over
// a running tutorial step (a forced one, asked for by the player's store row
// or the ad manager, is not held back by a popup).
//
// The membership offer's counters are local preferences
// ("subscriptionPopupCounter", "subscriptionPopupLastLvl"); the sale popup's
// refresh time is in the account ("sales.salePopupRefreshTime").

#include <functional>
#include <string>
#include <vector>

#include "account/AccountWatcher.h"
#include "core/EventBus.h"

class IronsourceManager;
class LevelMgr;
class PopupWindow;
namespace engine {
class World;
}

class PopupScheduler {
public:
    static constexpr double POPUP_REFRESH_TIME_SECONDS = 14400.0;
    static constexpr const char* SALE_TEMPLATE = "SalePopup";
    static constexpr const char* MEMBERSHIP_TEMPLATE = "BuySubscriptionPopup";
    static constexpr const char* RATE_TEMPLATE = "RateGamePopup";
    static constexpr const char* AD_SALE_TEMPLATE = "AdSalePopup";
    static constexpr const char* REWARDED_VIDEO_TEMPLATE = "RewardedVideoPopup";

    engine::World* world = nullptr;
    IronsourceManager* ads = nullptr;
    // True while a tutorial step shows (or waits to).
    std::function<bool()> tutorialRunning;
    // Runs an action once the tutorial has heard the moments reported so far
    // (at once when it has; after its steps are read when it is loading).
    std::function<void(std::function<void()>)> afterTutorial;
    // True while a purchase is outstanding.
    std::function<bool()> purchaseOutstanding;
    // The campaign's current level.
    std::function<int()> campaignLevel;
    // Opens a link with the desktop's handler (the store page).
    std::function<bool(const std::string&)> openUrl;
    // The game's page in the app store: the link is this followed by the
    // percent-encoded application identifier.
    std::string storePageBase = "https://tesra.example/app/details?id=";
    std::string applicationId = "tesra.desktop";

    PopupScheduler() = default;
    ~PopupScheduler();
    PopupScheduler(const PopupScheduler&) = delete;
    PopupScheduler& operator=(const PopupScheduler&) = delete;

    // Watches the banner's conditions and the level manager's screens; the
    // title screen's offers wait a frame on `updateEvent`.
    void Initialize(LevelMgr& levels, Pellix::EventBus<std::string>* updateEvent = nullptr);

    bool ShowBuySubscriptionPopup(bool titleScreen, int levelNum, bool force);
    bool ShowSalesPopup(bool onResume);
    void UpdateBannerAdEligibility();
    PopupWindow* ShowRateGamePopup();
    PopupWindow* ShowAdSalePopup();
    PopupWindow* ShowRewardedVideoPopup();

    void OnTitleScreenLoaded(const bool&);
    void OnPuzzleLoaded(const int& levelNum);
    void OnAppResumed();

    // Whether the game may open an offer of its own now.
    bool CanOffer() const;
    // The store page's link.
    std::string StorePageUrl() const;

private:
    PopupWindow* open(const char* templateName);
    void onUpdate(const std::string&);
    // The title screen's offers: the membership, else the running sale.
    void offerAtTitleScreen();
    // On resume: an interstitial, else the running sale.
    void offerOnResume();
    // Counts down a waiting offer; runs it, once the tutorial has heard
    // the moments so far, when its frames are over.
    void runWhenDue(int& frames, void (PopupScheduler::*offer)());
    LevelMgr* _levels = nullptr;
    Pellix::EventBus<std::string>* _updateEvent = nullptr;
    bool _screenShown = false;  // a title screen or puzzle has come in
    bool _popupsOpen = false;   // as of the last frame
    int _titleOfferInFrames = 0, _resumeOfferInFrames = 0;  // 0: none waiting
    std::vector<Pellix::AccountWatcher> _watchers;
};
