#pragma once
// The store screen: the popup (StorePopupWindow), the list it builds from the
// catalogue (StoreContentsManager), one row per item (StoreItem) with its
// content icons (StoreRewardItem), and the membership widgets.
//
// A row template's widgets are found by name under the row, each optional:
//   Title, Description, Price (a Text on it or its child), Ribbon (tinted with
//   the item's colour), Bundle (the bundle picture), SaleSection and
//   SaleSection/Text (the countdown), GoldReward and RewardGrid (where the
//   content icons go). A content icon has an Image "Image" and a Text "Amount".

#include <string>
#include <vector>

#include "account/AccountWatcher.h"
#include "economy/PurchaseManager.h"
#include "economy/StoreItemData.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "ui/ButtonBinding.h"
#include "ui/PopupWindow.h"

namespace engine {
class GameObject;
class ScrollRect;
} // namespace engine

class StoreItem;

class StoreContentsManager : public engine::Component {
public:
    engine::Ref<engine::ScrollRect> scrollable;
    engine::Ref<engine::GameObject> scrollableContents;
    engine::Ref<engine::GameObject> destroyOnLoad;
    // Row templates by display type.
    std::string smallGoldTemplate = "StoreRowSmallGold";
    std::string smallItemTemplate = "StoreRowSmallItem";
    std::string mediumItemTemplate = "StoreRowMediumItem";
    std::string largeBundleTemplate = "StoreRowLargeBundle";
    std::string subscriptionTemplate = "StoreRowSubscription";

    const char* typeName() const override { return "StoreContentsManager"; }

protected:
    void start() override;
};

class StoreRewardItem : public engine::Component {
public:
    std::string goldSprite = "art/icons/coin.svg";
    std::string randomTipSprite = "art/icons/hint.svg";
    std::string targetTipSprite = "art/icons/target.svg";
    std::string multiTipSprite = "art/icons/lightning.svg";
    std::string removeAdsSprite = "art/icons/no_ads.svg";

    void Initialize(const std::string& rewardKey, int rewardAmount);
    const char* typeName() const override { return "StoreRewardItem"; }
};

class StoreItem : public engine::Component {
public:
    static constexpr float SALE_EXTRA_HEIGHT = 75;
    // The content icon template (empty: no icons).
    std::string rewardTemplate = "StoreRewardIcon";
    const StoreItemData* itemData = nullptr;
    int updateCount = 0;

    void Initialize(engine::GameObject* contentsParent, const StoreItemData* item);
    void RefreshAvailability();
    void onClicked();
    void OnPurchaseAttemptComplete(const PurchaseManager::PurchaseAttemptData& data);

    const char* typeName() const override { return "StoreItem"; }

protected:
    void awake() override;
    void update() override;
    void onDestroy() override;

private:
    void listen(bool on);
    std::vector<Pellix::AccountWatcher> watchers;
    bool _listening = false;
    int _clickId = 0;
};

class StorePopupWindow : public PopupWindow {
public:
    static constexpr const char* FAILED_TITLE = "Purchase not completed";
    static constexpr const char* FAILED_BODY = "Nothing was bought and nothing was charged.";

    bool userBoughtSomething = false;

    void Initialize(engine::Canvas* parentCanvas) override;
    const char* typeName() const override { return "StorePopupWindow"; }

protected:
    void onDestroy() override;

private:
    void onAttempt(const PurchaseManager::PurchaseAttemptData& data);
    Pellix::AccountWatcher watcher;
    bool _watching = false;
    bool _listening = false;
};

// Shown only while the membership is not active.
class SubscriptionItem : public engine::Component {
public:
    const char* typeName() const override { return "SubscriptionItem"; }

protected:
    void start() override;
    void onDestroy() override;

private:
    void refresh();
    Pellix::AccountWatcher _watcher;
    bool _watching = false;
};

// Shown only until the membership was first bought.
class SubscriptionReward : public engine::Component {
public:
    const char* typeName() const override { return "SubscriptionReward"; }

protected:
    void start() override;
};

// The membership's terms.
class SubscriptionDetails : public engine::Component {
public:
    std::string termsUrl = "https://tesra.example/terms";
    std::string privacyUrl = "https://tesra.example/privacy";
    static std::string Terms(const std::string& termsUrl, const std::string& privacyUrl);
    const char* typeName() const override { return "SubscriptionDetails"; }

protected:
    void start() override;
};

// "Restore purchases": always succeeds with the test store.
class RestorePurchases : public engine::Component {
public:
    void Restore();
    void OnPurchasesRestored(bool success);
    const char* typeName() const override { return "RestorePurchases"; }

protected:
    void awake() override;

private:
    ButtonBinding _click;
};
