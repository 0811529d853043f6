// The shop button on the real title screen: the sale label that takes the
// number's place while a sale runs, and the button raised above a popup
// while gold counts up under it.

#include "EconomyGame.h"

#include <gtest/gtest.h>

#include <cmath>

#include "economy/ShopButton.h"
#include "economy/StoreItemData.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Text.h"
#include "tests/support/Artefacts.h"

using econtest::EconomyGame;
using econtest::TITLE_SHOP;
using econtest::writePlayer;

namespace {

class ShopGame : public EconomyGame {
public:
    using EconomyGame::EconomyGame;
    ShopButton& shop() { return d().object(TITLE_SHOP).requireComponent<ShopButton>(); }
    engine::Text& label(const char* name) { return d().object(std::string(TITLE_SHOP) + "/" + name).requireComponent<engine::Text>(); }
    float goldAlpha() { return label("GoldText").alpha(); }
    float saleAlpha() { return label("SaleText").alpha(); }
    float saleScale() { return d().object(std::string(TITLE_SHOP) + "/SaleText").rect().scale.x; }
    // Frames until the sale label starts; fails after a whole period.
    void untilSaleLabel() {
        for (int i = 0; i <= ShopButton::SALE_TEXT_ANIMATION_PERIOD && shop().SaleAnimationTime() < 0; ++i) d().frame();
        ASSERT_GE(shop().SaleAnimationTime(), 0) << "no sale label within a period";
    }
};

TEST(ShopButton, WhileASaleRunsTheSaleLabelTakesTheNumbersPlaceOncePerPeriod) {
    const auto data = apptest::freshDir("shop-sale");
    writePlayer(data, 14, 40);
    ShopGame g(data);
    g.start();
    EXPECT_EQ(g.saleAlpha(), 0.0f);
    g.d().frame(ShopButton::SALE_TEXT_ANIMATION_PERIOD + 1);
    EXPECT_LT(g.shop().SaleAnimationTime(), 0) << "no sale runs: the number alone";
    EXPECT_EQ(g.goldAlpha(), 1.0f);
    EXPECT_EQ(g.saleAlpha(), 0.0f);

    ASSERT_TRUE(StoreItemData::ActivateSale(StoreData::allStoreItemsBySku().at("tesra_sale_03")));
    ASSERT_TRUE(StoreData::SaleExistsInStore());
    g.untilSaleLabel();
    EXPECT_EQ(g.d().text(std::string(TITLE_SHOP) + "/SaleText"), "SALE!");
    // Seconds into the show: the number's and the label's opacity, and the
    // label's scale (the first of three pulses peaks at 1 + 4/6 seconds).
    struct Moment {
        double at;
        float gold, sale, scale;
    } moments[] = {{0.5, 0.5f, 0.5f, 1.0f},  {1 + 4.0 / 6, 0.0f, 1.0f, 1.12f}, {1 + 8.0 / 6, 0.0f, 1.0f, 1.0f},
                   {1 + 20.0 / 6, 0.0f, 1.0f, 1.12f}, {5.5, 0.5f, 0.5f, 1.0f}};
    double t = 0;
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.at);
        g.d().seconds(m.at - t);
        t = m.at;
        EXPECT_NEAR(g.goldAlpha(), m.gold, 0.03);
        EXPECT_NEAR(g.saleAlpha(), m.sale, 0.03);
        EXPECT_NEAR(g.saleScale(), m.scale, 0.01);
        if (m.scale > 1.1f && m.at < 2) g.d().screenshot(engine::testing::artefactDir("economy") / "shop-sale-label.png");
    }
    g.d().seconds(0.6);
    EXPECT_LT(g.shop().SaleAnimationTime(), 0);
    EXPECT_EQ(g.goldAlpha(), 1.0f);
    EXPECT_EQ(g.saleAlpha(), 0.0f);

    // The next period's label gives way to a count at once.
    g.untilSaleLabel();
    g.d().seconds(2);
    ASSERT_GT(g.saleAlpha(), 0.9f);
    g.account().SetValue("funds.gold", 45, nullptr);
    g.d().frame(2);
    EXPECT_LT(g.shop().SaleAnimationTime(), 0);
    EXPECT_EQ(g.goldAlpha(), 1.0f);
    EXPECT_EQ(g.saleAlpha(), 0.0f);
    EXPECT_EQ(g.saleScale(), 1.0f);
}

TEST(ShopButton, GoldCountingUpUnderAPopupShowsAboveItThenTheButtonGoesBack) {
    const auto data = apptest::freshDir("shop-raise");
    writePlayer(data, 14, 40);
    ShopGame g(data);
    g.start();
    const engine::Vec2 coin = g.d().centerOf(std::string(TITLE_SHOP) + "/GoldImage");
    const engine::Color bare = g.d().pixelAt(coin);
    auto near = [](engine::Color a, engine::Color b) {
        return std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b) < 0.03f;
    };
    // Without a popup the button stays where it is while it counts.
    g.account().SetValue("funds.gold", 90, nullptr);
    g.d().frame(2);
    EXPECT_FALSE(g.shop().Raised());
    g.d().seconds(1);

    PopupManager::Find(g.d().world())->ShowStorePopup();
    g.d().seconds(0.6);
    ASSERT_FALSE(near(g.d().pixelAt(coin), bare)) << "the popup covers the button";
    g.account().SetValue("funds.gold", 190, nullptr);
    g.d().frame(2);
    EXPECT_TRUE(g.shop().Raised());
    EXPECT_TRUE(near(g.d().pixelAt(coin), bare)) << "the counting button shows above the popup";
    engine::GameObject* hit = g.d().hitAt(coin);
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->path().find(TITLE_SHOP), std::string::npos) << "the popup keeps the pointer: " << hit->path();
    g.d().seconds(1.5);
    EXPECT_EQ(g.d().text(std::string(TITLE_SHOP) + "/GoldText"), "190");
    EXPECT_TRUE(g.shop().Raised()) << "it stays up for 2 seconds after the count";
    g.d().seconds(1);
    EXPECT_FALSE(g.shop().Raised());
    EXPECT_FALSE(near(g.d().pixelAt(coin), bare)) << "back under the popup";

    // Closing the popup while it is up makes the button pressable at once.
    g.account().SetValue("funds.gold", 290, nullptr);
    g.d().frame(2);
    ASSERT_TRUE(g.shop().Raised());
    PopupManager::Find(g.d().world())->TopmostPopup()->actuallyClosePopup();
    g.d().frame(2);
    EXPECT_FALSE(g.shop().Raised());
    g.d().seconds(0.5);
    g.d().click(TITLE_SHOP);
    g.d().seconds(0.5);
    EXPECT_TRUE(g.d().exists(econtest::STORE));
}

} // namespace
