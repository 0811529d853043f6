// The catalogue's offer rules on an account of its own, on a manual clock.

#include <gtest/gtest.h>

#include "account/AccountManager.h"
#include "economy/EconomyServices.h"
#include "economy/StoreItemData.h"
#include "engine/storage/Storage.h"
#include "engine/time/Clock.h"
#include "tests/support/TempDir.h"

namespace {

// Runs the store's static queries against a bare account in a temporary folder, without starting
// the game. SetUp installs the account in EconomyServices, where the offer rules find it; tests
// then write keys with set(), move the manual clock and ask what is offered. TearDown uninstalls
// the services and resets the data folder before the account and the folder are destroyed. The
// clock is declared before the ScopedClock that refers to it, and that order must stay.
class Catalogue : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Storage::setDataDir(dir.path());
        account.Init([] { return std::vector<std::pair<std::string, Pellix::Value>>{}; }, false);
        EconomyServices services;
        services.account = &account;
        EconomyServices::Install(services);
    }
    void TearDown() override {
        EconomyServices::Uninstall();
        engine::Storage::setDataDir({});
    }
    void set(const std::string& key, Pellix::Value v) { account.SetValue(key, std::move(v), nullptr); }
    // at() throws for an unknown sku, so a mistyped one fails the test instead of passing on a
    // null item.
    static const StoreItemData* item(const std::string& sku) { return StoreData::allStoreItemsBySku().at(sku); }

    engine::testing::TempDir dir{"catalogue"};
    engine::ManualClock clock{1767225600.0};
    engine::ScopedClock scoped{clock};
    Pellix::AccountManager account;
};

TEST_F(Catalogue, HoldsTheTwelveItemsInStoreOrder) {
    const char* skus[] = {"tesra_sale_03",  "tesra_sub_01",   "tesra_large_06", "tesra_large_13", "tesra_large_25", "tesra_large_50",
                          "tesra_small_01", "tesra_small_03", "tesra_small_05", "tesra_small_10", "tesra_small_20", "tesra_small_40"};
    const auto& all = StoreData::allStoreItems();
    // Stops the test on a wrong count, because the loop below indexes skus by the catalogue's
    // size.
    ASSERT_EQ(all.size(), std::size(skus));
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i]->sku, skus[i]);
    EXPECT_EQ(StoreItemData::PriceText(item("tesra_small_01")->price), "$0.99");
    EXPECT_EQ(StoreItemData::PriceText(item("tesra_large_50")->price), "$49.99");
    EXPECT_EQ(item("tesra_small_40")->bundleContents.at(0).itemAmount, 14200);
}

TEST_F(Catalogue, TheIntroductoryOfferRunsFortyEightHoursFromItsActivationOnly) {
    const StoreItemData* sale = item("tesra_sale_03");
    set("progression.level", 13);
    EXPECT_FALSE(StoreItemData::ShouldShow(sale));
    EXPECT_EQ(StoreData::GetSaleForPopup(false), nullptr);
    set("progression.level", 14);
    EXPECT_FALSE(StoreItemData::ShouldShow(sale)) << "listed before its sale started";
    // The popup and the store list differ here: at level 14 the popup can already offer the sale,
    // while the list shows it only once ActivateSale has started it.
    EXPECT_EQ(StoreData::GetSaleForPopup(false), sale);
    EXPECT_FALSE(StoreData::SaleExistsInStore());

    const double start = clock.wallClock();
    EXPECT_TRUE(StoreItemData::ActivateSale(sale));
    EXPECT_FALSE(StoreItemData::ActivateSale(sale)) << "a sale starts once per account";
    EXPECT_TRUE(StoreItemData::ShouldShow(sale));
    EXPECT_TRUE(StoreData::SaleExistsInStore());
    EXPECT_DOUBLE_EQ(StoreItemData::GetSaleExpirationTime(sale), start + 172800);

    // Expiry needs more than the duration to have passed: at 172800 seconds the sale still runs,
    // at 172801 it is over.
    clock.setWallClock(start + 172800);
    EXPECT_FALSE(StoreItemData::SaleIsExpired(sale)) << "still running at exactly its duration";
    clock.setWallClock(start + 172801);
    EXPECT_TRUE(StoreItemData::SaleIsExpired(sale));
    EXPECT_FALSE(StoreItemData::ShouldShow(sale));
    EXPECT_EQ(StoreData::GetSaleForPopup(true), nullptr);

    // Back to ten seconds into the sale, so time no longer hides the offer and only the purchase
    // can.
    clock.setWallClock(start + 10);
    set("sales.purchaseHistory.tesra_sale_03", 1);
    EXPECT_FALSE(StoreItemData::ShouldShow(sale)) << "bought once: never offered again";
}

TEST_F(Catalogue, TheMembershipIsOfferedFromLevelThreeToPlayersWithAdsAndNoMembership) {
    const StoreItemData* sub = item("tesra_sub_01");
    struct Case {
        int level, removeAds, active;
        bool shown;
    } cases[] = {{2, 0, 0, false}, {3, 0, 0, true}, {9, 1, 0, false}, {9, 0, 1, false}, {9, 0, 0, true}};
    for (const Case& c : cases) {
        set("progression.level", c.level);
        set("funds.remove_ads", c.removeAds);
        set("meta.subscription_active", c.active);
        EXPECT_EQ(StoreItemData::ShouldShow(sub), c.shown) << c.level << " " << c.removeAds << " " << c.active;
    }
    // Ordinary items are always offered.
    EXPECT_TRUE(StoreItemData::ShouldShow(item("tesra_small_01")));
}

TEST_F(Catalogue, AnUnknownComparatorNeverQualifies) {
    // The cast makes a comparator value outside the known ones, which must count as not met.
    StoreItemData::StoreQualification q("progression.level", static_cast<StoreQualificationComparator>(9), 0);
    EXPECT_FALSE(StoreItemData::MeetsSingleQualification(q));
}

} // namespace
