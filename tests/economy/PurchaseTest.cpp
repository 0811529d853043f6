// Buying in the test store on the real game: the sheet, the grant, the
// records, failures, a repeated delivery and a game killed before the grant.

#include "EconomyGame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "tests/support/ForkedChild.h"
#include "economy/StoreScreen.h"
#include "ui/ToastMgr.h"

using econtest::EconomyGame;
using econtest::telemetry;
using econtest::writePlayer;
namespace fs = std::filesystem;

namespace {

TEST(Purchase, ConfirmingGrantsTheBundleOnceWithCoinsRecordsAndTelemetry) {
    const auto data = apptest::freshDir("buy");
    writePlayer(data, 2, 40);
    EconomyGame g(data);
    g.start();
    g.openStore();
    ASSERT_TRUE(g.d().exists(econtest::STORE));
    EXPECT_EQ(g.d().text(g.row(econtest::BUNDLE) + "/Price"), "$5.99");
    EXPECT_FALSE(g.d().active(g.row("tesra_sub_01"))) << "the membership is offered from level 3";
    EXPECT_FALSE(g.d().active(g.row("tesra_sale_03")));

    g.chooseRow(econtest::BUNDLE);
    ASSERT_TRUE(g.d().exists(econtest::SHEET));
    EXPECT_EQ(g.d().text(std::string(econtest::SHEET) + "/Sheet/Notice/Text"), "Test purchase \u2014 no money is taken");
    EXPECT_EQ(g.d().text(std::string(econtest::SHEET) + "/Sheet/Price"), "$5.99");
    EXPECT_TRUE(g.inProgress());

    int spawned = 0;
    // Subscribed before the confirmation, because coins spawned by the grant would otherwise go
    // uncounted.
    g.app().FlyingGold()->OnCoinsSpawned.on(Pellix::EventBus<int>::Cb([&](const int& n) { spawned += n; }));
    g.d().click(econtest::CONFIRM);
    g.d().waitUntil("the grant", [&] { return g.gold() > 40; });
    // The gold has changed by now, but the flying coins and the header's number may still be
    // catching up.
    g.d().seconds(3);
    // The telemetry read from the data folder below must include events still held in the stream.
    g.app().LogStream().Flush();

    EXPECT_EQ(g.gold(), 40 + econtest::BUNDLE_GOLD);
    EXPECT_EQ(g.account().GetValue<int>("funds.random_tip", -1), 2);
    EXPECT_EQ(g.account().GetValue<int>("funds.multi_tip", -1), 2);
    EXPECT_NEAR(g.account().GetValue<double>("total_spend", 0), 5.99, 1e-6);
    EXPECT_EQ(g.account().GetValue<int>("sales.purchaseHistory.tesra_large_06", 0), 1);
    EXPECT_EQ(spawned, FlyingGold::MAX_COINS);
    EXPECT_FALSE(g.inProgress());
    EXPECT_TRUE(g.store().PendingTransactions().empty());
    EXPECT_EQ(g.d().text("TitleScreen/ImageSafeScreen/GameLayout/Header/ButtonShop/GoldText"), "1,420");

    const std::string events = telemetry(data);
    // One event must carry the whole change, 40 + 1380 = 1420, together with its cause. The
    // pattern stops at TEST- and leaves the rest of the transaction id open.
    EXPECT_NE(events.find(R"("Fund":"funds.gold","Value":1420,"Prev":40,"Delta":1380,"Context":"IAP:tesra_large_06:TEST-)"),
              std::string::npos)
        << events.substr(0, 2000);
}

TEST(Purchase, CancelOrADeclinedPaymentGrantsNothingAndTheStoreSaysSo) {
    for (bool decline : {false, true}) {
        SCOPED_TRACE(decline ? "declined" : "cancelled");
        const auto data = apptest::freshDir("nobuy");
        writePlayer(data, 2, 40);
        EconomyGame g(data);
        g.start();
        g.openStore();
        // A declined payment still goes through the Confirm button, so the refusal has to be set
        // up before that is pressed.
        if (decline) g.store().DeclineNextPayment();
        g.chooseRow(econtest::BUNDLE);
        g.d().click(decline ? econtest::CONFIRM : econtest::CANCEL);
        g.d().waitUntil("the failure", [&] { return !g.inProgress(); });
        g.d().seconds(1);
        EXPECT_EQ(g.gold(), 40);
        // Null, not zero: a failed purchase must not even create these entries.
        EXPECT_TRUE(g.account().GetValue("total_spend").isNull());
        EXPECT_TRUE(g.account().GetValue("sales.purchaseHistory.tesra_large_06").isNull());
        ToastMgr* toasts = PopupManager::Find(g.d().world())->GetToastMgr();
        EXPECT_TRUE(toasts->IsToastActive());
        EXPECT_EQ(g.d().text("PopupsCanvas/Toast/Panel/Texts/Title"), StorePopupWindow::FAILED_TITLE);
        // The store stays open and a new purchase can start.
        g.chooseRow(econtest::BUNDLE);
        // The sheet can appear again only because the failure ended the purchase in progress; a
        // request made during one is ignored.
        EXPECT_TRUE(g.d().exists(econtest::SHEET));
    }
}

TEST(Purchase, TheSamePurchaseDeliveredTwiceIsGrantedOnce) {
    const auto data = apptest::freshDir("twice");
    writePlayer(data, 2, 40);
    EconomyGame g(data);
    g.start();
    g.openStore();
    // Holding lets both hand-overs wait together; without it the first could be granted and
    // confirmed before ResumeIapRequest asks for the second.
    g.store().HoldDeliveries(true);
    g.chooseRow(econtest::BUNDLE);
    g.d().click(econtest::CONFIRM);
    g.waitForDeliveries(1);
    // The store hands the unconfirmed purchase over again after a new initialisation.
    g.purchases().ResumeIapRequest();
    g.store().HoldDeliveries(false);
    g.d().frame(3);
    EXPECT_EQ(g.gold(), 40 + econtest::BUNDLE_GOLD);
    EXPECT_EQ(g.account().GetValue<int>("sales.purchaseHistory.tesra_large_06", 0), 1);
    EXPECT_NEAR(g.account().GetValue<double>("total_spend", 0), 5.99, 1e-6);
    EXPECT_FALSE(g.inProgress());
}

TEST(Purchase, TappingBuyTwiceStartsOnePurchase) {
    const auto data = apptest::freshDir("tap2");
    writePlayer(data, 2, 40);
    EconomyGame g(data);
    g.start();
    g.openStore();
    g.chooseRow(econtest::BUNDLE);
    // The sheet covers the store; the second request comes from the purchase flow.
    g.purchases().MakePurchase("tesra_small_01");
    g.d().frame(2);
    // One child is one sheet: the request for the small item does not stack a second sheet, and
    // the bundle's grant below shows that it did not replace the first either.
    EXPECT_EQ(g.d().object("TestStoreCanvas").childCount(), 1u);
    g.d().click(econtest::CONFIRM);
    g.d().waitUntil("the grant", [&] { return g.gold() > 40; });
    EXPECT_EQ(g.gold(), 40 + econtest::BUNDLE_GOLD);
    EXPECT_TRUE(g.account().GetValue("sales.purchaseHistory.tesra_small_01").isNull());
}

// The game that is killed: this test binary started again for the test
// below alone (a fresh process, whatever ran before in this one), told its
// data folder by the environment. It buys, holds the store's hand-over, says
// so with a file and waits for the end.
constexpr const char* KILLED_DATA = "TESRA_TEST_KILLED_GAME_DATA";

// In an ordinary run the variable is unset and the test skips itself. The next test sets it in a
// child process, where this one plays the game up to a paid but ungranted purchase.
TEST(PurchaseKilledGame, BuysAndWaitsToBeKilled) {
    const char* dir = std::getenv(KILLED_DATA);
    if (!dir) GTEST_SKIP() << "the kill test starts this one";
    const fs::path data = dir;
    EconomyGame g(data);
    g.start();
    g.openStore();
    g.store().HoldDeliveries(true);
    g.chooseRow(econtest::BUNDLE);
    g.d().click(econtest::CONFIRM);
    g.waitForDeliveries(1);
    // Written under another name and then renamed, so the parent, which waits for "paid" to exist,
    // cannot read it half written. The stream is a temporary and is closed before the rename.
    std::ofstream(data / "paid.tmp") << g.store().PendingTransactions().size();
    fs::rename(data / "paid.tmp", data / "paid");
    // Never returning keeps the game's destructors from running, so the kill interrupts a live
    // game instead of an orderly exit.
    for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

TEST(Purchase, AGameKilledBetweenPaymentAndGrantGrantsOnceAtTheNextStart) {
    const auto data = apptest::freshDir("killed");
    writePlayer(data, 2, 40);
    {
        const std::string filter = "--gtest_filter=PurchaseKilledGame.BuysAndWaitsToBeKilled";
        // The child replaces itself with this same test binary, limited to the one test by the
        // filter; _exit(4) is reached only if that exec fails.
        engine::testing::ForkedChild child([&](engine::testing::ForkedChild::Reporter&) {
            ::setenv(KILLED_DATA, data.c_str(), 1);
            ::execl("/proc/self/exe", "test_economy", filter.c_str(), static_cast<char*>(nullptr));
            ::_exit(4);
        });
        engine::testing::waitUntil("the killed game to pay", [&] { return fs::exists(data / "paid"); });
        // The child wrote its count of pending transactions: one purchase is paid for and not yet
        // confirmed to the store.
        EXPECT_EQ(apptest::readAll(data / "paid"), "1");
        ASSERT_TRUE(child.kill().killed());
    }
    // The file left on disk shows that the purchase was still open when the game died.
    EXPECT_TRUE(fs::exists(data / "IAP_InProgress"));
    // The first run makes the grant that was cut off. The second starts from the saved result and
    // must still find 1420 gold and a history count of 1.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        EconomyGame g(data);
        g.start();
        g.d().waitUntil("the interrupted purchase", [&] { return !g.inProgress(); });
        g.d().frame(3);
        EXPECT_EQ(g.gold(), 40 + econtest::BUNDLE_GOLD);
        EXPECT_EQ(g.account().GetValue<int>("sales.purchaseHistory.tesra_large_06", 0), 1);
        // With nothing pending, the store has no purchase left to hand over at a later start.
        EXPECT_TRUE(g.store().PendingTransactions().empty());
    }
}

} // namespace
