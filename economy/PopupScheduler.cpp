/*
 * Decides when the membership, sale and interstitial offers may appear, and keeps the banner in
 * step with them. Screen loads and app resumes come in as events; title and resume offers are
 * counted down in onUpdate() and then passed through the tutorial hook, while a puzzle's offer is
 * tried at once. Tutorial steps and open popups hold back unforced offers. What must survive a
 * restart is kept outside the object: the membership counters in local preferences, the sale
 * cooldown in the account.
 */
#include "economy/PopupScheduler.h"

#include "account/AccountManager.h"
#include "content/LevelMgr.h"
#include "core/DateTimeUtils.h"
#include "core/LocalStorage.h"
#include "core/Log.h"
#include "core/PercentEncoding.h"
#include "economy/EconomyServices.h"
#include "economy/IronsourceManager.h"
#include "economy/OfferPopups.h"
#include "economy/StoreItemData.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "ui/PopupManager.h"
#include "ui/PopupWindow.h"

namespace {
// Only its address matters: together with the scheduler's pointer it is handed to the watch
// callbacks as a tag, since the lambda itself is no member function that could be named.
const char kBannerTag = 0;

double now() { return Pellix::DateTimeUtils::GetLocalEpochTime().count(); }

// A missing preference reads as 0. Text that doesn't start with a number, or a number too large
// for int, makes stoi throw and also gives 0, so a damaged preference can't stop an offer check.
int preferenceInt(const char* name) {
    const std::string text = Pellix::LocalStorage::GetPreferenceString(name, std::string("0")).value_or("0");
    try {
        return std::stoi(text);
    } catch (const std::exception&) {
        Pellix::Log::Warning(std::string("PopupScheduler: the preference ") + name + " holds \"" + text + "\", not a number; 0 is used");
        return 0;
    }
}
} // namespace

// Each subscription made in Initialize() is undone with the same object and method pair, because
// the levels and the update event may go on firing after the scheduler is gone.
PopupScheduler::~PopupScheduler() {
    for (Pellix::AccountWatcher& w : _watchers) w.stop();
    if (_levels) {
        _levels->OnTitleScreenLoaded.off(Pellix::EventBus<bool>::Cb(this, &PopupScheduler::OnTitleScreenLoaded));
        _levels->OnPuzzleLoaded.off(Pellix::EventBus<int>::Cb(this, &PopupScheduler::OnPuzzleLoaded));
    }
    if (_updateEvent) _updateEvent->off(Pellix::EventBus<std::string>::Cb(this, &PopupScheduler::onUpdate));
}

void PopupScheduler::Initialize(LevelMgr& levels, Pellix::EventBus<std::string>* updateEvent) {
    // A second call does nothing, which keeps the handlers from being registered twice.
    if (_levels) return;
    _levels = &levels;
    // The assignment inside the condition is intended: the pointer is kept for the destructor, and
    // a null one means that no frames are counted and the offers run immediately.
    if ((_updateEvent = updateEvent)) updateEvent->on(Pellix::EventBus<std::string>::Cb(this, &PopupScheduler::onUpdate));
    levels.OnTitleScreenLoaded.on(Pellix::EventBus<bool>::Cb(this, &PopupScheduler::OnTitleScreenLoaded));
    levels.OnPuzzleLoaded.on(Pellix::EventBus<int>::Cb(this, &PopupScheduler::OnPuzzleLoaded));
    if (Pellix::AccountManager* acc = EconomyServices::Account())
        for (const char* key : {"progression.level", "funds.remove_ads", "meta.subscription_active"})
            _watchers.push_back(acc->watch<int>(key, Pellix::Callback<const Pellix::AccountModification<int>&>(
                                                         this, &kBannerTag, [this](const Pellix::AccountModification<int>&) {
                                                             UpdateBannerAdEligibility();
                                                         })));
    // The watchers react to changes, so the state at start-up is applied by hand.
    UpdateBannerAdEligibility();
}

// Without a world or a popup manager the answer is no, since nothing could be opened.
bool PopupScheduler::CanOffer() const {
    if (tutorialRunning && tutorialRunning()) return false;
    PopupManager* pm = world ? PopupManager::Find(*world) : nullptr;
    return pm && pm->PopupCount == 0;
}

PopupWindow* PopupScheduler::open(const char* templateName) {
    PopupManager* pm = world ? PopupManager::Find(*world) : nullptr;
    return pm ? pm->CreatePopup(templateName) : nullptr;
}

void PopupScheduler::UpdateBannerAdEligibility() {
    // Before the ad manager is initialised this does nothing; a later change of a watched value or
    // of the popup state calls it again.
    if (!ads || !ads->initialized) return;
    PopupManager* pm = world ? PopupManager::Find(*world) : nullptr;
    if (ads->PlayerQualifiesForBannerAds()) {
        ads->AttemptToShowBannerAd();
        // The banner waits while a popup is open.
        if (pm && pm->PopupCount > 0) ads->HideBannerAd();
    } else {
        ads->HideBannerAd();
    }
}

// Unforced, it needs a non-member above level 11. The title screen then counts visits, while in
// the campaign each third level qualifies, once per level: 12 is the first, then 15. Force skips
// the level, membership, popup and counter checks, but not the tutorial. True means that a window
// was really created.
bool PopupScheduler::ShowBuySubscriptionPopup(bool titleScreen, int levelNum, bool force) {
    Pellix::AccountManager* acc = EconomyServices::Account();
    const bool member = acc && acc->GetValue<int>("meta.subscription_active", 0) > 0;
    if (!force && (levelNum <= 11 || member)) {
        Pellix::Log::Debug("Unable to show the buy subscription popup.");
        return false;
    }
    // Not over a tutorial step, even when asked; not over another popup unless asked.
    if (tutorialRunning && tutorialRunning()) return false;
    if (!force && !CanOffer()) return false;
    if (titleScreen) {
        const int counter = preferenceInt("subscriptionPopupCounter") + 1;
        // Three eligible visits store 1, 2 and 3 and show nothing; the fourth reaches 4, resets
        // the counter and opens the offer. The reset comes before opening, so a failed open also
        // starts a new round.
        if (counter > 3 || force) {
            Pellix::LocalStorage::SavePreferenceString("subscriptionPopupCounter", "0");
            return open(MEMBERSHIP_TEMPLATE) != nullptr;
        }
        Pellix::LocalStorage::SavePreferenceString("subscriptionPopupCounter", std::to_string(counter));
        return false;
    }
    if (levelNum % 3 != 0 && !force) {
        Pellix::Log::Debug("Lvl req not met for buy subscription popup: " + std::to_string(levelNum));
        return false;
    }
    // Saving the level stops a replay or reload of level 12 from offering again straight away; a
    // forced offer is recorded too.
    if (force || levelNum != preferenceInt("subscriptionPopupLastLvl")) {
        Pellix::LocalStorage::SavePreferenceString("subscriptionPopupLastLvl", std::to_string(levelNum));
        return open(MEMBERSHIP_TEMPLATE) != nullptr;
    }
    Pellix::Log::Debug("Subscription popup already shown for lvl " + std::to_string(levelNum));
    return false;
}

// The title screen passes true as well, so it shares one cooldown with the resume offers. With
// false the cooldown is neither read nor written, and the sale is activated before its window asks
// for the expiry time.
bool PopupScheduler::ShowSalesPopup(bool onResume) {
    const StoreItemData* item = StoreData::GetSaleForPopup(onResume);
    if (!item || !CanOffer()) return false;
    if (!onResume) StoreItemData::ActivateSale(item);
    if (onResume) {
        Pellix::AccountManager* acc = EconomyServices::Account();
        // The stored value is the moment until which offers are refused: if it is 5000, a call at
        // 5000 fails and one at 5001 passes. Without an account there is no offer.
        if (!acc || now() <= acc->GetValue<double>("sales.salePopupRefreshTime", 0.0)) return false;
        acc->SetValue("sales.salePopupRefreshTime", Pellix::Value(now() + POPUP_REFRESH_TIME_SECONDS), nullptr);
    }
    PopupWindow* popup = open(SALE_TEMPLATE);
    auto* sale = popup ? popup->gameObject().getComponent<SalePopupWindow>() : nullptr;
    if (!sale) return false;
    sale->InitializeStoreItemData(item);
    return true;
}

PopupWindow* PopupScheduler::ShowRateGamePopup() { return open(RATE_TEMPLATE); }
PopupWindow* PopupScheduler::ShowAdSalePopup() { return open(AD_SALE_TEMPLATE); }
PopupWindow* PopupScheduler::ShowRewardedVideoPopup() { return open(REWARDED_VIDEO_TEMPLATE); }

// The title screen's buttons tell the tutorial that they show as the screen
// comes in (some wake up only then, after us): the offers wait a frame, and
// for the tutorial to hear them, so a step due there comes first.
void PopupScheduler::OnTitleScreenLoaded(const bool&) {
    _screenShown = true;
    if (_updateEvent) _titleOfferInFrames = 2;
    else offerAtTitleScreen();
}

void PopupScheduler::onUpdate(const std::string&) {
    runWhenDue(_titleOfferInFrames, &PopupScheduler::offerAtTitleScreen);
    runWhenDue(_resumeOfferInFrames, &PopupScheduler::offerOnResume);
    // The banner waits while a popup is open and comes back after the last.
    PopupManager* pm = world ? PopupManager::Find(*world) : nullptr;
    // Comparing with the last known state limits the banner work to the frames where the first
    // popup opens or the last one closes.
    const bool open = pm && pm->PopupCount > 0;
    if (open != _popupsOpen) {
        _popupsOpen = open;
        UpdateBannerAdEligibility();
    }
}

void PopupScheduler::runWhenDue(int& frames, void (PopupScheduler::*offer)()) {
    // Zero means nothing is waiting. A value of 2 drops to 1 on the first update and to 0 on the
    // second, which runs the offer once. The tutorial may call the lambda later, so the scheduler
    // must still exist then; the offers check for popups again themselves.
    if (frames == 0 || --frames > 0) return;
    if (afterTutorial) afterTutorial([this, offer] { (this->*offer)(); });
    else (this->*offer)();
}

void PopupScheduler::offerAtTitleScreen() {
    const int level = campaignLevel ? campaignLevel() : 0;
    // At most one window per visit: the sale is tried only if the membership offer didn't open.
    if (!ShowBuySubscriptionPopup(true, level, false)) ShowSalesPopup(true);
}

void PopupScheduler::OnPuzzleLoaded(const int& levelNum) {
    _screenShown = true;
    ShowBuySubscriptionPopup(false, levelNum, false);
}

// While the game is still starting, the first screen makes the offers; after
// that a resume's offer waits like the title screen's.
void PopupScheduler::OnAppResumed() {
    if (!_screenShown) return;
    if (_updateEvent) _resumeOfferInFrames = 2;
    else offerOnResume();
}

void PopupScheduler::offerOnResume() {
    if (!CanOffer()) return;
    // An unfinished purchase suppresses both the interstitial and the sale on return, as coming
    // back to the app may be part of paying.
    if (purchaseOutstanding && purchaseOutstanding()) return;
    // An interstitial that was shown takes the place of the sale, whose cooldown then stays
    // unspent.
    if (ads && ads->AttemptToShowInterstitialAd(true)) return;
    ShowSalesPopup(true);
}

// Encoding the id keeps reserved characters in it from changing the URL's structure; the base is
// used as it is, so it must already end where the id belongs.
std::string PopupScheduler::StorePageUrl() const { return storePageBase + Pellix::PercentEncoding::encode(applicationId); }
