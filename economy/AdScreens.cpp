/*
 * Runs the ad screens and buttons, from a countdown to the callback that reports how an ad ended.
 * HouseAdScreen::Open builds the full-screen ad, update counts it down, refresh repaints it, and
 * Close destroys it and hands over the outcome. The banner takes its texts from the same CopyFor
 * table and reserves room at the bottom of the world. The video button and the popup ask the
 * IronsourceManager what can be shown, subscribe to its availability events in start, and must
 * unsubscribe in onDestroy with the same object and method.
 */
#include "economy/AdScreens.h"

#include <cmath>

#include "account/AccountManager.h"
#include "economy/EconomyServices.h"
#include "economy/IronsourceManager.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/CanvasGroup.h"
#include "engine/scene/ui/Image.h"
#include "engine/scene/ui/Text.h"
#include "engine/time/Time.h"
#include "ui/PopupManager.h"
#include "ui/ToastMgr.h"

using Tesra::Sdk::AdUnit;
using Tesra::Sdk::HouseAds;

namespace {

// Only the address is used: it goes into the account watch callback beside `this`. The value 0 is
// never read.
const char kMultiplierTag = 0;

// Null when the services are absent or hold no ad manager, so callers need to test just this one
// pointer.
IronsourceManager* ads() {
    EconomyServices* s = EconomyServices::Get();
    return s ? s->ads : nullptr;
}

// Null both when the path leads nowhere and when the object lacks a T, so a template without some
// part simply skips that part's update.
template <class T>
T* part(const engine::GameObject& root, std::string_view path) {
    engine::GameObject* o = root.find(path);
    return o ? o->getComponent<T>() : nullptr;
}

// The body comes before the title. Without a popup manager or toast manager the message is
// dropped.
void toast(engine::World& world, const std::string& body, const std::string& title) {
    if (PopupManager* pm = PopupManager::Find(world))
        if (ToastMgr* t = pm->GetToastMgr()) t->ShowToast(body, title);
}

// Shown or hidden in place: a hidden part keeps its room in the layout,
// draws nothing and takes no touch.
void showInPlace(engine::GameObject& o, bool on) {
    engine::CanvasGroup& g = o.ensureComponent<engine::CanvasGroup>();
    g.setAlpha(on ? 1.0f : 0.0f);
    g.setInteractable(on);
    g.setBlocksRaycasts(on);
}

} // namespace

// ---- HouseAdScreen ----

HouseAdScreen::Copy HouseAdScreen::CopyFor(HouseAds::Creative c) {
    // Membership leaves the switch and shares the final return with any value outside the enum, so
    // every input yields a copy. The strings are literals, so a Copy can be kept without owning
    // anything.
    switch (c) {
    case HouseAds::Creative::DailyPuzzle:
        return {"A new Daily Puzzle every day", "Collect stars all month long and open six prize chests.", "art/icons/calendar.svg"};
    case HouseAds::Creative::Tournaments:
        return {"Tournaments are on", "Find words against players everywhere and win gold prizes.", "art/icons/trophy.svg"};
    case HouseAds::Creative::Membership: break;
    }
    return {"Diamond Membership", "No More Ads, Double Your Coins!", "art/icons/gem.svg"};
}

HouseAdScreen* HouseAdScreen::Open(engine::World& world, const HouseAds::Show& show, HouseAds::Finished done) {
    engine::GameObject* o = world.instantiate(TEMPLATE, world.find(CANVAS));
    auto* screen = o->getComponent<HouseAdScreen>();
    if (!screen) {
        world.destroy(o);
        // The caller hears an unfinished outcome even when the template has no HouseAdScreen, so
        // it isn't left waiting for an ad that never opened.
        if (done) done({false, false});
        return nullptr;
    }
    o->setAsLastSibling();
    // Must be stored before the next lines: Rewarded() reads _show.unit, and it picks both the
    // countdown length and the wording.
    screen->_show = show;
    screen->_done = std::move(done);
    screen->_remaining = screen->Rewarded() ? screen->rewardedSeconds : screen->interstitialSeconds;
    const Copy copy = CopyFor(show.creative);
    if (auto* t = part<engine::Text>(*o, "Panel/Headline")) t->setText(copy.headline);
    if (auto* t = part<engine::Text>(*o, "Panel/Tagline")) t->setText(copy.tagline);
    if (auto* i = part<engine::Image>(*o, "Panel/Art/Icon")) i->setSpritePath(copy.icon);
    if (auto* t = part<engine::Text>(*o, "Panel/Kind/Text"))
        t->setText(screen->Rewarded() ? "Watch to the end for your reward" : "A word from Tesra");
    // Paints the starting number and the close button's state now, before the first update.
    screen->refresh();
    return screen;
}

void HouseAdScreen::start() {
    _close.bind(part<engine::Button>(gameObject(), CLOSE_BUTTON), [this] { Close(); });
}

void HouseAdScreen::update() {
    // The frame that reaches zero has already refreshed the screen, so later frames have nothing
    // to change.
    if (_remaining <= 0) return;
    // Clamped at zero: 0.01 s left minus a 0.016 s frame gives 0, not a negative rest.
    _remaining = std::max(0.0, _remaining - engine::Time::unscaledDeltaTime);
    refresh();
}

void HouseAdScreen::refresh() {
    // Rounded up, so 4.2 s reads as 5 and 0.1 s as 1. It becomes 0 only when _remaining is 0,
    // which keeps the button's state in step with the test in Close.
    const int left = static_cast<int>(std::ceil(_remaining));
    std::string text;
    if (Rewarded()) text = left > 0 ? "Reward in " + std::to_string(left) : "Reward earned! Close to collect it.";
    else text = left > 0 ? "You can close this in " + std::to_string(left) : "Thanks for watching!";
    if (auto* t = part<engine::Text>(gameObject(), "Panel/Countdown")) t->setText(text);
    // An interstitial's close button wakes when its countdown has run out.
    if (engine::GameObject* close = gameObject().find(CLOSE_BUTTON)) {
        const bool usable = Rewarded() || left == 0;
        engine::CanvasGroup& g = close->ensureComponent<engine::CanvasGroup>();
        g.setAlpha(usable ? 1.0f : 0.35f);
        g.setInteractable(usable);
    }
}

void HouseAdScreen::Close() {
    // Close is public and can be called without the button, so the interstitial's rule is enforced
    // here too, not just by the button's look.
    if (!Rewarded() && _remaining > 0) return;
    // The callback is moved out and the member emptied, so a second Close finds nothing to call
    // and `done` runs once.
    auto done = std::move(_done);
    _done = nullptr;
    EconomyServices::Sound(Audio::Event::BUTTON_DOWN);
    // Worked out before the object is destroyed. From the destroy call on, only the locals
    // `outcome` and `done` are used, as the members may be gone.
    const HouseAds::Outcome outcome{_remaining <= 0, false};
    if (!gameObject().destroyed()) world().destroy(&gameObject());
    if (done) done(outcome);
}

// ---- HouseAdBanner ----

void HouseAdBanner::update() {
    EconomyServices* s = EconomyServices::Get();
    HouseAds* house = s ? s->houseAds : nullptr;
    // The strip is a child that gets switched on and off; this component sits on its parent, which
    // is left active.
    engine::GameObject* strip = gameObject().find("Strip");
    if (!strip) return;
    const bool visible = house && house->BannerVisible();
    if (strip->activeSelf() != visible) strip->setActive(visible);
    // The room stays while the banner is only hidden for a moment (under a
    // popup), so the screens do not jump.
    const bool room = visible || (house && house->BannerLoaded() && s->ads && s->ads->PlayerQualifiesForBannerAds());
    const engine::Rect band = gameObject().rect().worldBounds();
    // Reserves everything from the band's top edge to the screen's bottom: with a screen 1920 high
    // and the band at y 1800, that is 120.
    world().reserveBottom(room ? world().screenSize().y - band.y : 0);
    if (!visible) return;
    const int c = static_cast<int>(house->BannerCreative());
    // Texts and icon are set only when the creative changes. The check follows the visibility
    // test, so a creative that changed while the strip was hidden is picked up when it shows
    // again.
    if (c == _creative) return;
    _creative = c;
    const HouseAdScreen::Copy copy = HouseAdScreen::CopyFor(house->BannerCreative());
    if (auto* t = part<engine::Text>(*strip, "Headline")) t->setText(copy.headline);
    if (auto* i = part<engine::Image>(*strip, "Icon")) i->setSpritePath(copy.icon);
}

// The reservation belongs to the world and would outlive the banner, leaving an empty band under
// the screens.
void HouseAdBanner::onDestroy() { world().reserveBottom(0); }

// ---- RewardedVideoButton ----

void RewardedVideoButton::start() {
    // References set beforehand win; the fixed child names are just the fallback.
    if (!multiplierParent) multiplierParent = gameObject().find("Multiplier");
    if (!multiplierText) multiplierText = part<engine::Text>(gameObject(), "Multiplier/Text");
    _click.bind(gameObject().getComponent<engine::Button>(), [this] { onClicked(); });
    // Hidden until the Refresh at the end of start has asked whether a video can be shown.
    show(false);
    if (Pellix::AccountManager* acc = EconomyServices::Account(); acc && !_watching) {
        _watcher = acc->watch<int>("sales.hudRewardedVideoMultiplierIndex",
                                   Pellix::Callback<const Pellix::AccountModification<int>&>(
                                       this, &kMultiplierTag, [this](const Pellix::AccountModification<int>&) { Refresh(); }));
        _watching = true;
    }
    // The flag keeps a repeated start from subscribing twice, and tells onDestroy whether there is
    // anything to remove.
    if (IronsourceManager* m = ads(); m && !_listening) {
        m->rewardedVideoAvailabilityChanged.on(Pellix::EventBus<bool>::Cb(this, &RewardedVideoButton::onAvailability));
        _listening = true;
    }
    Refresh();
}

void RewardedVideoButton::onAvailability(const bool&) { Refresh(); }

void RewardedVideoButton::update() {
    // Polls besides listening, for changes that neither the account watch nor the availability
    // event reports. The first update refreshes, then every hundredth after it: the count is reset
    // to 0 and raised to 1 in the same call.
    if (updateCount % 100 == 0) {
        updateCount = 0;
        Refresh();
    }
    ++updateCount;
}

void RewardedVideoButton::show(bool on) {
    _shown = on;
    showInPlace(gameObject(), on);
}

void RewardedVideoButton::Refresh() {
    // The account loaded is enough: a player without the game server never
    // has it resolved, and still gets the videos.
    IronsourceManager* m = ads();
    if (!EconomyServices::Account() || !m) {
        show(false);
        return;
    }
    const int mult = m->GetHudRewardedAdMultiplier();
    // A multiplier of 1 changes nothing for the player, so its badge is hidden; at 2 the badge
    // shows "x2".
    if (engine::GameObject* badge = multiplierParent.get()) badge->setActive(mult != 1);
    if (engine::Text* t = multiplierText.get()) t->setText("x" + std::to_string(mult));
    show(m->CanShowRewardedVideoAds(m->HUD_REWARDED_VIDEO_PLACEMENT));
}

void RewardedVideoButton::onClicked() {
    EconomyServices::Sound(Audio::Event::BUTTON_DOWN);
    IronsourceManager* m = ads();
    // Asked again at the click, because the button's look may date from a Refresh many frames ago.
    if (!m || !m->CanShowRewardedVideoAds(m->HUD_REWARDED_VIDEO_PLACEMENT)) {
        toast(world(), UNABLE_BODY, UNABLE_TITLE);
        return;
    }
    m->AttemptToShowRewardedVideoAd(m->HUD_REWARDED_VIDEO_PLACEMENT);
}

void RewardedVideoButton::updateColor(const engine::Color& color) {
    if (engine::GameObject* badge = multiplierParent.get())
        if (auto* image = badge->getComponent<engine::Image>()) image->setColor(color);
}

void RewardedVideoButton::onDestroy() {
    if (_watching) _watcher.stop();
    _watching = false;
    // The manager can already be gone at teardown, hence the null test before unsubscribing.
    if (IronsourceManager* m = ads(); m && _listening)
        m->rewardedVideoAvailabilityChanged.off(Pellix::EventBus<bool>::Cb(this, &RewardedVideoButton::onAvailability));
    _listening = false;
}

// ---- RewardedVideoPopupWindow ----

void RewardedVideoPopupWindow::start() {
    PopupWindow::start();
    if (!offerwallButton) offerwallButton = gameObject().findInDescendants("OfferwallButton");
    if (!videoButton) videoButton = part<engine::Button>(gameObject(), "BackgroundDarken/Panel/VideoButton");
    _video.bind(videoButton.get(), [this] { OnVideoClicked(); });
    if (engine::GameObject* o = offerwallButton.get()) _offers.bind(o->getComponent<engine::Button>(), [this] { OnOfferwallClicked(); });
    if (IronsourceManager* m = ads(); m && !_listening) {
        m->offerwallAvailabilityChanged.on(Pellix::EventBus<bool>::Cb(this, &RewardedVideoPopupWindow::refresh));
        _listening = true;
    }
    refresh();
}

// The event's bool is ignored. The offerwall's state is asked for afresh, so start can call this
// without an argument.
void RewardedVideoPopupWindow::refresh(const bool&) {
    IronsourceManager* m = ads();
    if (engine::GameObject* o = offerwallButton.get()) showInPlace(*o, m && m->CanShowOfferwall(m->DEFAULT_OFFERWALL_PLACEMENT));
}

void RewardedVideoPopupWindow::OnVideoClicked() {
    EconomyServices::Sound(Audio::Event::BUTTON_DOWN);
    IronsourceManager* m = ads();
    // The video button stays visible whatever the availability, so a toast answers a click that
    // can't be served. This placement differs from the puzzle screen button's.
    if (!m || !m->CanShowRewardedVideoAds(m->UNLIMITED_REWARDED_VIDEO_PLACEMENT)) {
        toast(world(), RewardedVideoButton::UNABLE_BODY, RewardedVideoButton::UNABLE_TITLE);
        return;
    }
    m->AttemptToShowRewardedVideoAd(m->UNLIMITED_REWARDED_VIDEO_PLACEMENT);
}

void RewardedVideoPopupWindow::OnOfferwallClicked() {
    IronsourceManager* m = ads();
    if (!m || !m->CanShowOfferwall(m->DEFAULT_OFFERWALL_PLACEMENT)) {
        toast(world(), UNABLE_OFFERS_BODY, UNABLE_OFFERS_TITLE);
        return;
    }
    m->AttemptToShowOfferwall(m->DEFAULT_OFFERWALL_PLACEMENT);
}

void RewardedVideoPopupWindow::onDestroy() {
    // Unsubscribes first, then lets the base class finish its own teardown.
    if (IronsourceManager* m = ads(); m && _listening)
        m->offerwallAvailabilityChanged.off(Pellix::EventBus<bool>::Cb(this, &RewardedVideoPopupWindow::refresh));
    _listening = false;
    PopupWindow::onDestroy();
}

void ShowRewardedVideoPopup(engine::World& world) {
    if (PopupManager* pm = PopupManager::Find(world)) pm->CreatePopup("RewardedVideoPopup");
}
