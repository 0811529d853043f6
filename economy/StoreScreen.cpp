/*
 * Fills the store popup and keeps it in step with the account and with purchases.
 * StoreContentsManager makes a row for each catalogue item that matches the platform, and the row
 * fills its widgets, sets its own visibility and starts a purchase when clicked. Results come back
 * through the purchase manager's event bus to the clicked row and to the popup, while account
 * watchers refresh rows and the membership item. These callbacks hold raw this pointers, so
 * onDestroy has to undo what start, awake or Initialize registered.
 */
#include "economy/StoreScreen.h"

#include <stdexcept>

#include "account/AccountManager.h"
#include "core/DateTimeUtils.h"
#include "core/Log.h"
#include "economy/EconomyServices.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/Contrast.h"
#include "engine/scene/ui/Image.h"
#include "engine/scene/ui/LayoutElement.h"
#include "engine/scene/ui/ScrollRect.h"
#include "engine/scene/ui/Text.h"
#include "ui/PopupManager.h"
#include "ui/ToastMgr.h"

namespace {

// Only the address is used: with the owner pointer it marks an account callback. StoreItem passes
// the address one past it, which is never read through.
const char kAttemptTag = 0;

// Looks on the object itself first, then for a descendant named "Text", so a label may be a bare
// Text or a box around one. Null in gives null out.
engine::Text* textOf(engine::GameObject* o) {
    if (!o) return nullptr;
    if (auto* t = o->getComponent<engine::Text>()) return t;
    engine::GameObject* c = o->findInDescendants("Text");
    return c ? c->getComponent<engine::Text>() : nullptr;
}

void setText(engine::GameObject* o, const std::string& s) {
    if (engine::Text* t = textOf(o)) t->setText(s);
}

PurchaseManager* purchases() {
    EconomyServices* s = EconomyServices::Get();
    return s ? s->purchaseManager : nullptr;
}

} // namespace

// ---- StoreContentsManager ----

void StoreContentsManager::start() {
    engine::GameObject* parent = scrollableContents.get();
    // Items not on offer now get a row too; StoreItem hides it and can show it again after an
    // account change.
    for (const StoreItemData* item : StoreData::allStoreItems()) {
        if (!item || !StoreItemData::PlatformMatches(item)) continue;
        const std::string* tpl = nullptr;
        switch (item->storeDisplayType) {
        case StoreDisplayType::SmallGold: tpl = &smallGoldTemplate; break;
        case StoreDisplayType::SmallItem: tpl = &smallItemTemplate; break;
        case StoreDisplayType::MediumItem: tpl = &mediumItemTemplate; break;
        case StoreDisplayType::LargeBundle: tpl = &largeBundleTemplate; break;
        case StoreDisplayType::Subscription: tpl = &subscriptionTemplate; break;
        }
        // The switch has no default, so a display type added to the enum without a case here ends
        // in this throw, not in a missing row.
        if (!tpl)
            throw std::runtime_error("Unhandled Store Display Type: " + std::to_string(static_cast<int>(item->storeDisplayType)));
        // Made without a parent: Initialize fills the row, measures its height and only then puts
        // it in the list.
        engine::GameObject* row = world().instantiate(*tpl, nullptr);
        StoreItem& si = row->ensureComponent<StoreItem>();
        si.Initialize(parent, item);
    }
    if (engine::GameObject* placeholder = destroyOnLoad.get()) world().destroy(placeholder);
    if (!scrollable) scrollable = getComponent<engine::ScrollRect>();
    if (engine::ScrollRect* s = scrollable.get()) s->setNormalizedPosition({0, 0});  // the top of the list
}

// ---- StoreRewardItem ----

void StoreRewardItem::Initialize(const std::string& rewardKey, int rewardAmount) {
    engine::GameObject* amount = gameObject().find("Amount");
    setText(amount, std::to_string(rewardAmount));
    const std::string* sprite = nullptr;
    if (rewardKey == "funds.gold") sprite = &goldSprite;
    else if (rewardKey == "funds.random_tip") sprite = &randomTipSprite;
    else if (rewardKey == "funds.target_tip") sprite = &targetTipSprite;
    else if (rewardKey == "funds.multi_tip") sprite = &multiTipSprite;
    else if (rewardKey == "funds.remove_ads") {
        // The number written above is replaced, since this reward shows no quantity.
        sprite = &removeAdsSprite;
        setText(amount, "Remove Ads");
    } else {
        Pellix::Log::Warning("Unable to find image for key " + rewardKey);
    }
    if (sprite)
        if (engine::GameObject* im = gameObject().find("Image"))
            if (auto* image = im->getComponent<engine::Image>()) image->setSpritePath(*sprite);
}

// ---- StoreItem ----

void StoreItem::awake() {
    if (auto* b = gameObject().getComponent<engine::Button>()) _clickId = b->onClick.add([this] { onClicked(); });
}

// Must run once per row, with a non-null item that outlives it, because only the pointer is kept.
// A second call would add the reward icons, the sale height and the watchers again.
void StoreItem::Initialize(engine::GameObject* contentsParent, const StoreItemData* item) {
    itemData = item;
    engine::GameObject& o = gameObject();
    o.setName(item->sku);
    setText(o.find("Title"), item->storeItemName);
    setText(o.find("Description"), item->storeDescription);
    setText(o.find("Price"), StoreItemData::PriceText(item->price));
    // The ribbon is tinted only by a colour that parses and is seven characters long, the length
    // of "#RRGGBB"; otherwise the template's colour stays and the title is left alone.
    if (engine::GameObject* ribbon = o.find("Ribbon"))
        if (auto* im = ribbon->getComponent<engine::Image>())
            if (auto c = engine::Color::parse(item->storeBannerColorHex); c && item->storeBannerColorHex.size() == 7) {
                im->setColor(*c);
                // The title on the ribbon in white or in ink, whichever reads better on its colour.
                if (engine::Text* title = textOf(o.find("Title")); title && ribbon->rect().size().y > 0) {
                    const engine::Color ink{0.12f, 0.08f, 0.22f, 1};
                    // When white does at least as well, nothing is set and the title keeps the
                    // template's colour and shadow.
                    if (engine::contrastRatio(ink, *c) > engine::contrastRatio(engine::Color::white(), *c)) {
                        title->setColor(ink);
                        title->setShadow(false);
                    }
                }
            }
    if (engine::GameObject* bundle = o.find("Bundle"))
        if (auto* im = bundle->getComponent<engine::Image>())
            if (PopupManager* pm = PopupManager::Find(world()))
                if (static_cast<size_t>(item->bundleImageIndex) < pm->bundleImages.size())
                    im->setSpritePath(pm->bundleImages[static_cast<size_t>(item->bundleImageIndex)]);

    Pellix::AccountManager* acc = EconomyServices::Account();
    // Someone who has bought a subscription before sees its row without the content icons. With no
    // account the icons are shown.
    const bool returningMember = item->productType == 2 && acc && acc->GetValue<bool>("meta.subscription_bought_once", false);
    if (!rewardTemplate.empty() && !returningMember) {
        engine::GameObject* goldSection = o.find("GoldReward");
        engine::GameObject* grid = o.find("RewardGrid");
        for (const StoreItemData::StoreContent& c : item->bundleContents) {
            // With both sections present, "funds.gold" goes to GoldReward and "funds.multi_tip" to
            // RewardGrid. Without GoldReward both land in the grid, and without a grid the tip
            // icon is skipped.
            engine::GameObject* holder = goldSection && c.itemKey == "funds.gold" ? goldSection : grid;
            if (!holder) continue;
            engine::GameObject* icon = world().instantiate(rewardTemplate, holder);
            icon->ensureComponent<StoreRewardItem>().Initialize(c.itemKey, c.itemAmount);
        }
    }
    if (engine::GameObject* sale = o.find("SaleSection")) {
        const bool isSale = item->saleDuration > 0;
        sale->setActive(isSale);
        if (isSale) {
            auto& le = o.ensureComponent<engine::LayoutElement>();
            // A preferred height above zero is the base, otherwise the current rect height: an
            // unset height on a row 200 high gives 275. It is read while the row is still outside
            // the list.
            le.preferredHeight = (le.preferredHeight > 0 ? le.preferredHeight : o.rect().size().y) + SALE_EXTRA_HEIGHT;
        }
    }
    if (contentsParent) o.setParent(contentsParent, false);
    RefreshAvailability();
    // A change to one qualification's key re-evaluates the whole item. The row is hidden, not
    // destroyed, so its watchers stay and can bring it back.
    if (item->qualifications && acc)
        for (const StoreItemData::StoreQualification& q : *item->qualifications)
            watchers.push_back(acc->watch<int>(q.key, Pellix::Callback<const Pellix::AccountModification<int>&>(
                                                          this, &kAttemptTag + 1,
                                                          [this](const Pellix::AccountModification<int>&) { RefreshAvailability(); })));
}

void StoreItem::RefreshAvailability() { gameObject().setActive(StoreItemData::ShouldShow(itemData)); }

void StoreItem::update() {
    // The counter starts at 0, so the text is set on the first update and then on every 30th after
    // it, about twice a second at 60 frames per second.
    if (updateCount % 30 == 0) {
        updateCount = 0;
        const double end = StoreItemData::GetSaleExpirationTime(itemData);
        if (end != 0 && itemData && itemData->saleDuration > 0)
            if (engine::GameObject* t = gameObject().find("SaleSection/Text"))
                setText(t, Pellix::DateTimeUtils::GetCountdownString(end, "Offer expires in: ", "Sale expired!"));
    }
    ++updateCount;
}

// Calling it twice with the same value changes nothing, so a row is registered at most once. on
// and off are given the same owner and method so that the bus can match them.
void StoreItem::listen(bool on) {
    PurchaseManager* pm = purchases();
    if (!pm || on == _listening) return;
    using Cb = Pellix::EventBus<PurchaseManager::PurchaseAttemptData>::Cb;
    if (on) pm->purchaseAttemptComplete.on(Cb(this, &StoreItem::OnPurchaseAttemptComplete));
    else pm->purchaseAttemptComplete.off(Cb(this, &StoreItem::OnPurchaseAttemptComplete));
    _listening = on;
}

void StoreItem::onClicked() {
    EconomyServices::Sound(Audio::Event::BUTTON_DOWN);
    PurchaseManager* pm = purchases();
    if (!pm || !itemData) return;
    // One purchase at a time for the whole store: while the progress file exists, a click gives
    // only a toast.
    if (pm->IAP().IAPProgressFileExists()) {
        if (PopupManager* popups = PopupManager::Find(world()))
            if (ToastMgr* t = popups->GetToastMgr())
                t->ShowToast("There is currently a purchase in progress.  Please wait briefly before attempting a new one.",
                             "Purchase in progress");
        return;
    }
    // The membership is bought from its row too: the offer popup that would
    // explain it is not part of the game yet.
    Pellix::Log::Debug("Purchasing " + itemData->sku);
    // Listen first, so a result delivered inside MakePurchase still reaches this row.
    listen(true);
    pm->MakePurchase(itemData->sku);
}

// The row listens only from its own click to the next result; it stops here whatever the outcome.
void StoreItem::OnPurchaseAttemptComplete(const PurchaseManager::PurchaseAttemptData& data) {
    listen(false);
    Pellix::Log::Debug(std::string("PURCHASE ATTEMPT COMPLETE! success: ") + (data.successful ? "True" : "False") + " - sku: " + data.sku);
    RefreshAvailability();
}

// The bus, the watchers and the button can all hold callbacks into this row, so each is released
// before it goes away.
void StoreItem::onDestroy() {
    listen(false);
    for (Pellix::AccountWatcher& w : watchers) w.stop();
    watchers.clear();
    if (_clickId)
        if (auto* b = gameObject().getComponent<engine::Button>()) b->onClick.remove(_clickId);
    _clickId = 0;
}

// ---- StorePopupWindow ----

void StorePopupWindow::Initialize(engine::Canvas* parentCanvas) {
    PopupWindow::Initialize(parentCanvas);
    PurchaseManager* pm = purchases();
    if (pm) {
        // This runs before onAttempt is registered, so a result reported inside the call shows no
        // toast from here.
        pm->ResumeIapRequest();
        pm->purchaseAttemptComplete.on(
            Pellix::EventBus<PurchaseManager::PurchaseAttemptData>::Cb(this, &StorePopupWindow::onAttempt));
        _listening = true;
    }
    if (Pellix::AccountManager* acc = EconomyServices::Account()) {
        watcher = acc->watch<double>("total_spend", Pellix::Callback<const Pellix::AccountModification<double>&>(
                                                        this, &kAttemptTag, [this](const Pellix::AccountModification<double>&) {
                                                            userBoughtSomething = true;
                                                        }));
        _watching = true;
    }
}

// Registered until the popup is destroyed, so a failed attempt is reported whichever row began it.
// Success gives no toast here.
void StorePopupWindow::onAttempt(const PurchaseManager::PurchaseAttemptData& data) {
    if (data.successful) return;
    if (PopupManager* popups = PopupManager::Find(world()))
        if (ToastMgr* t = popups->GetToastMgr()) t->ShowToast(FAILED_BODY, FAILED_TITLE);
}

void StorePopupWindow::onDestroy() {
    // The flags record what Initialize really registered, which is nothing when the services were
    // absent.
    if (_watching) watcher.stop();
    _watching = false;
    if (_listening)
        if (PurchaseManager* pm = purchases())
            pm->purchaseAttemptComplete.off(
                Pellix::EventBus<PurchaseManager::PurchaseAttemptData>::Cb(this, &StorePopupWindow::onAttempt));
    _listening = false;
    PopupWindow::onDestroy();
}

// ---- membership widgets ----

void SubscriptionItem::start() {
    refresh();
    if (Pellix::AccountManager* acc = EconomyServices::Account()) {
        _watcher = acc->watch<int>("meta.subscription_active",
                                   Pellix::Callback<const Pellix::AccountModification<int>&>(
                                       this, &kAttemptTag, [this](const Pellix::AccountModification<int>&) { refresh(); }));
        _watching = true;
    }
}

// No account counts as no membership, so the item is shown.
void SubscriptionItem::refresh() {
    Pellix::AccountManager* acc = EconomyServices::Account();
    gameObject().setActive(!(acc && acc->GetValue<int>("meta.subscription_active", 0) > 0));
}

void SubscriptionItem::onDestroy() {
    if (_watching) _watcher.stop();
    _watching = false;
}

// Reads the flag once at start and sets no watcher, unlike SubscriptionItem. No account counts as
// never bought.
void SubscriptionReward::start() {
    Pellix::AccountManager* acc = EconomyServices::Account();
    gameObject().setActive(!(acc && acc->GetValue<bool>("meta.subscription_bought_once", false)));
}

// The trial length and renewal rules are fixed wording, not taken from the catalogue, so a change
// to the product must be made here too.
std::string SubscriptionDetails::Terms(const std::string& termsUrl_, const std::string& privacyUrl_) {
    return "Diamond Membership enables a 3 day trial, followed by membership. Membership provides exclusive perks such as "
           "double coins and removal of ads.\n\n"
           "- Subscription price is charged per week after a 3 day free trial. \n"
           "- The membership renews automatically unless it is cancelled in the store's settings at least 24 hours before "
           "the end of the current period.\n\n"
           "Terms of service:\n" +
           termsUrl_ + "\nPrivacy Policy:\n" + privacyUrl_;
}

void SubscriptionDetails::start() { setText(&gameObject(), Terms(termsUrl, privacyUrl)); }

void RestorePurchases::awake() { _click.bind(gameObject().getComponent<engine::Button>(), [this] { Restore(); }); }

// Without a purchase manager nothing happens and no toast appears.
void RestorePurchases::Restore() {
    if (PurchaseManager* pm = purchases()) pm->RestorePurchases([this](bool ok) { OnPurchasesRestored(ok); });
}

void RestorePurchases::OnPurchasesRestored(bool success) {
    if (PopupManager* popups = PopupManager::Find(world()))
        if (ToastMgr* t = popups->GetToastMgr())
            t->ShowToast(success ? "Purchases restored successfully!" : "Unable to restore purchases at this time. Please try again.", "");
}
