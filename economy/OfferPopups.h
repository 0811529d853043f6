#pragma once
// The offers' popups: the sale (a store item with its countdown), the
// membership offer, the ad-sale offer and the rate-the-game popup with its
// five stars. Their parts are found by name under "Panel" (Title,
// Description, Bundle, Rewards, Expiration, BuyButton; for the rating Stars/
// Star1..Star5, Reward/Amount and NotNowButton).

#include <string>

#include "core/EventBus.h"
#include "engine/scene/Ref.h"
#include "ui/ButtonBinding.h"
#include "ui/PopupWindow.h"

class StoreItemData;

class SalePopupWindow : public PopupWindow {
public:
    const StoreItemData* storeItemData = nullptr;
    int updateCount = 0;

    void InitializeStoreItemData(const StoreItemData* item);
    void onBuyClicked();
    const char* typeName() const override { return "SalePopupWindow"; }

protected:
    void start() override;
    void update() override;

private:
    ButtonBinding _buy;
};

// The membership offer; its buy button buys the membership.
class BuySubscriptionPopupWindow : public PopupWindow {
public:
    static constexpr const char* SKU = "tesra_sub_01";
    void OnClick();
    const char* typeName() const override { return "BuySubscriptionPopupWindow"; }

protected:
    void start() override;

private:
    ButtonBinding _buy;
};

// The offer after interstitials: no more ads, with the membership.
class AdSalePopupWindow : public PopupWindow {
public:
    static constexpr const char* SKU = "tesra_sub_01";
    void OnBuyClicked();
    const char* typeName() const override { return "AdSalePopupWindow"; }

protected:
    void start() override;

private:
    ButtonBinding _buy;
};

class RateGamePopup : public PopupWindow {
public:
    static constexpr int RATE_GAME_REWARD_COINS = 50;
    static constexpr const char* COINS_FROM = "BackgroundDarken/PopupContents/LayoutPopup/LayoutVerticalContent/LayoutBody/LayoutVertical/LayoutCoins";
    // The stars listen to it.
    static inline Pellix::EventBus<int> onStarClicked;

    void rate(int rating);
    void dontRate();
    const char* typeName() const override { return "RateGamePopup"; }

protected:
    void start() override;

private:
    ButtonBinding _stars[5], _notNow;
};

class RateGameStar : public engine::Component {
public:
    int starNumber = 1;
    const char* typeName() const override { return "RateGameStar"; }

protected:
    void start() override;
    void onDestroy() override;

private:
    void onStar(const int& rating);
    bool _listening = false;
};
