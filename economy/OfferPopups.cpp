/*
 * Fills the offer windows and acts on their buttons. Each window's start() runs the base start and
 * then binds buttons looked up by name; a buy button plays a sound, asks for the purchase and
 * closes the window. The sale window also needs its item handed over after creation, and rewrites
 * its countdown from update(). In the rating window a tap goes out on the static onStarClicked
 * bus, which the star components listen to, before the reward is paid and the score decides what
 * follows.
 */
#include "economy/OfferPopups.h"

#include "account/AccountManager.h"
#include "account/ContactSupport.h"
#include "core/DateTimeUtils.h"
#include "economy/EconomyServices.h"
#include "economy/PopupScheduler.h"
#include "economy/PurchaseManager.h"
#include "economy/StoreItemData.h"
#include "economy/StoreScreen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/Image.h"
#include "engine/scene/ui/Text.h"
#include "ui/FlyingGold.h"
#include "ui/PopupManager.h"

namespace {

// Looks up a component by exact path and gives null when either the object or the component is
// absent, so callers can skip parts a template doesn't have.
template <class T>
T* part(const engine::GameObject& root, std::string_view path) {
    engine::GameObject* o = root.find(path);
    return o ? o->getComponent<T>() : nullptr;
}

// Searches the whole subtree by name, unlike part(), so a button may move within the template
// without a change here.
engine::Button* panelButton(const engine::GameObject& root, const char* name) {
    engine::GameObject* o = root.findInDescendants(name);
    return o ? o->getComponent<engine::Button>() : nullptr;
}

void buy(const std::string& sku) {
    EconomyServices::Sound(Audio::Event::BUTTON_DOWN);
    if (EconomyServices* s = EconomyServices::Get(); s && s->purchaseManager) s->purchaseManager->MakePurchase(StoreData::GetPlatformProductId(sku));
}

} // namespace

// ---- SalePopupWindow ----

void SalePopupWindow::start() {
    PopupWindow::start();
    _buy.bind(panelButton(gameObject(), "BuyButton"), [this] { onBuyClicked(); });
}

// Keeps the pointer without copying or owning the item: update() and onBuyClicked() read it later,
// so the item must outlive the window. A null item is stored, but nothing is filled in.
void SalePopupWindow::InitializeStoreItemData(const StoreItemData* item) {
    storeItemData = item;
    if (!item) return;
    engine::GameObject& o = gameObject();
    if (auto* t = part<engine::Text>(o, "BackgroundDarken/Panel/Title")) t->setText(item->storeItemName);
    if (auto* t = part<engine::Text>(o, "BackgroundDarken/Panel/Description")) t->setText(item->storeDescription);
    if (auto* t = part<engine::Text>(o, "BackgroundDarken/Panel/BuyButton/Text")) t->setText(StoreItemData::PriceText(item->price));
    if (engine::GameObject* grid = o.find("BackgroundDarken/Panel/Rewards"))
        for (const StoreItemData::StoreContent& c : item->bundleContents)
            if (engine::GameObject* icon = world().instantiate("StoreRewardIcon", grid))
                if (auto* r = icon->getComponent<StoreRewardItem>()) r->Initialize(c.itemKey, c.itemAmount);
    if (PopupManager* pm = PopupManager::Find(world())) {
        // The cast turns a negative index into a huge one, so the single comparison below rejects
        // both -1 and an index past the end, and the template's own picture stays.
        const auto index = static_cast<size_t>(item->bundleImageIndex);
        if (index < pm->bundleImages.size())
            if (auto* i = part<engine::Image>(o, "BackgroundDarken/Panel/Bundle")) i->setSpritePath(pm->bundleImages[index]);
    }
    // Starting from zero makes the direct update() call write the countdown at once, instead of up
    // to 30 frames later.
    updateCount = 0;
    update();
}

void SalePopupWindow::update() {
    // The text is rebuilt on one update in 30: the counter runs from 0 to 30, is set back to 0
    // here and then raised to 1. An end time of 0 leaves the text untouched.
    if (updateCount % 30 == 0) {
        updateCount = 0;
        const double end = StoreItemData::GetSaleExpirationTime(storeItemData);
        if (auto* t = part<engine::Text>(gameObject(), "BackgroundDarken/Panel/Expiration"); t && end != 0)
            t->setText(Pellix::DateTimeUtils::GetCountdownString(end, "", "Sale expired!"));
    }
    ++updateCount;
}

void SalePopupWindow::onBuyClicked() {
    if (storeItemData) buy(storeItemData->sku);
    closePopup();
}

// ---- membership and ad-sale offers ----

void BuySubscriptionPopupWindow::start() {
    PopupWindow::start();
    _buy.bind(panelButton(gameObject(), "BuyButton"), [this] { OnClick(); });
}

void BuySubscriptionPopupWindow::OnClick() {
    buy(SKU);
    closePopup();
}

void AdSalePopupWindow::start() {
    PopupWindow::start();
    _buy.bind(panelButton(gameObject(), "BuyButton"), [this] { OnBuyClicked(); });
}

void AdSalePopupWindow::OnBuyClicked() {
    buy(SKU);
    closePopup();
}

// ---- rate the game ----

void RateGamePopup::start() {
    PopupWindow::start();
    if (auto* t = gameObject().findInDescendants("RewardAmount"))
        if (auto* text = t->getComponent<engine::Text>()) text->setText(std::to_string(RATE_GAME_REWARD_COINS));
    // Index 0 binds "Star1" with rating 1, and index 4 binds "Star5" with rating 5. The index is
    // captured by value because the loop is over when a click arrives.
    for (int i = 0; i < 5; ++i) _stars[i].bind(panelButton(gameObject(), ("Star" + std::to_string(i + 1)).c_str()), [this, i] { rate(i + 1); });
    _notNow.bind(panelButton(gameObject(), "NotNowButton"), [this] { dontRate(); });
}

void RateGamePopup::rate(int rating) {
    // A second tap while the window is closing stops here, so one window pays its reward once.
    if (IsClosing()) return;
    onStarClicked.fire(rating);
    if (Pellix::AccountManager* acc = EconomyServices::Account()) acc->SetValue("meta.starRating", Pellix::Value(rating), nullptr);
    EconomyServices::AwardGold(RATE_GAME_REWARD_COINS, "RateGameReward", true);
    if (FlyingGold* fg = FlyingGold::Find(world())) {
        // The exact path is tried first, then the bare name; if both fail, the coins are spawned
        // without a starting point.
        engine::GameObject* from = gameObject().find(COINS_FROM);
        if (!from) from = gameObject().findInDescendants("LayoutCoins");
        if (from) {
            engine::Vec2 p = from->rect().worldPosition();
            fg->SpawnCoins(RATE_GAME_REWARD_COINS, FlyingGold::Vec3{p.x, p.y, 0});
        } else {
            fg->SpawnCoins(RATE_GAME_REWARD_COINS);
        }
    }
    // Taken before closePopup() so that the lookup further down doesn't have to go through a
    // window that is already closing.
    engine::World& w = world();
    closePopup();
    EconomyServices* s = EconomyServices::Get();
    PopupScheduler* offers = s ? s->offers : nullptr;
    // Ratings 4 and 5 go to the store page, if a scheduler with an openUrl handler exists; 1 to 3
    // get the question about contacting support instead. The reward is the same for both.
    if (rating > 3) {
        if (offers && offers->openUrl) offers->openUrl(offers->StorePageUrl());
        return;
    }
    if (PopupManager* pm = PopupManager::Find(w))
        pm->ShowConfirmCancelPopup({"Thanks",
                                    "Thank you for your feedback.\n\nWould you mind sharing your thoughts about the game with us?",
                                    [] { ContactSupport::StartConversation(); }, nullptr, "OK", "No", false});
}

void RateGamePopup::dontRate() { closePopup(); }

void RateGameStar::start() {
    // The flag keeps the star from subscribing twice and tells onDestroy() whether there is a
    // subscription to remove.
    if (!_listening) RateGamePopup::onStarClicked.on(Pellix::EventBus<int>::Cb(this, &RateGameStar::onStar));
    _listening = true;
}

void RateGameStar::onStar(const int& rating) {
    // With a rating of 3, stars 1 to 3 show "Full" and stars 4 and 5 show "Empty".
    if (engine::GameObject* full = gameObject().find("Full")) full->setActive(rating >= starNumber);
    if (engine::GameObject* empty = gameObject().find("Empty")) empty->setActive(rating < starNumber);
}

// The bus is static and outlives the star, so the subscription has to be removed here or the next
// tap would call a destroyed object.
void RateGameStar::onDestroy() {
    if (_listening) RateGamePopup::onStarClicked.off(Pellix::EventBus<int>::Cb(this, &RateGameStar::onStar));
    _listening = false;
}
