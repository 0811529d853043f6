// The game server's record of purchases: the game on a real tesra-server
// reports each granted purchase once, a purchase made while the server was
// away is reported at the next start, and the endpoints refuse bad reports.

#include "EconomyGame.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/Settings.h"
#include "tests/support/TestServer.h"

using econtest::EconomyGame;
using econtest::writePlayer;
using nlohmann::json;

namespace {

// history() asks the server for this account without going through the game, so an id that differs
// from the saved player's would make every purchase look unrecorded.
constexpr const char* ACCOUNT = "AAAAAAAAAAAAAAAAAAAAAA";  // writePlayer's

// Each test gets its own server, and the process-wide settings point at it before the test body
// builds a game.
class PurchaseRecord : public ::testing::Test {
protected:
    void SetUp() override {
        server.start();
        Tesra::Settings::current().serverUrl = server.baseUrl();
    }
    // The settings outlive the test, so the address goes back to the default, taken from a freshly
    // made Settings; otherwise later tests in this process would still call this test's server.
    void TearDown() override { Tesra::Settings::current().serverUrl = Tesra::Settings().serverUrl; }

    json history() {
        auto r = server.put(std::string("/api/iap/history?accountid=") + ACCOUNT);
        EXPECT_EQ(r.status, 200) << r.body;
        return json::parse(r.body, nullptr, false)["purchases"];
    }
    // The wait ends as soon as gold passes 40, so the player must start with 40; with more, it
    // would end before the grant.
    void buyBundle(EconomyGame& g) {
        g.openStore();
        g.chooseRow(econtest::BUNDLE);
        g.d().click(econtest::CONFIRM);
        g.d().waitUntil("the grant", [&] { return g.gold() > 40; });
    }
    // Purchases not yet reported are kept in the account as a document; null there counts as
    // nothing waiting.
    bool waiting(EconomyGame& g) { return g.account().GetValue("sales.unrecorded").isDocument(); }

    engine::testing::TestServer server;
};

TEST_F(PurchaseRecord, AGrantedPurchaseIsRecordedOnceEvenWhenDeliveredTwice) {
    const auto data = apptest::freshDir("iap-record");
    writePlayer(data, 2, 40);
    EconomyGame g(data);
    g.start();
    // Holding deliveries keeps the first hand-over from being granted until the second one has
    // been asked for.
    g.store().HoldDeliveries(true);
    g.openStore();
    g.chooseRow(econtest::BUNDLE);
    g.d().click(econtest::CONFIRM);
    g.waitForDeliveries(1);
    g.purchases().ResumeIapRequest();  // the store hands it over a second time
    g.store().HoldDeliveries(false);
    // Both conditions matter: the server must have the record and the game must have dropped its
    // own note of it. The extra second that follows gives a duplicate report time to reach the
    // history.
    g.d().waitUntil("the server's record", [&] { return history().size() == 1 && !waiting(g); });
    g.d().seconds(1);

    const json h = history();
    ASSERT_EQ(h.size(), 1u) << h.dump();
    EXPECT_EQ(h[0]["sku"], econtest::BUNDLE);
    EXPECT_DOUBLE_EQ(h[0]["price"].get<double>(), 5.99);
    EXPECT_EQ(h[0]["store"], "test");
    EXPECT_EQ(h[0]["transaction"].get<std::string>().rfind("TEST-", 0), 0u);
    EXPECT_EQ(g.gold(), 40 + econtest::BUNDLE_GOLD);
    // The same report again is taken and changes nothing.
    const std::string again = json{{"transaction", h[0]["transaction"]}, {"sku", econtest::BUNDLE}, {"price", 5.99}, {"store", "test"}}.dump();
    // A repeat is answered with 200 and recorded false, not with an error, so reporting again adds
    // no second entry.
    auto r = server.put(std::string("/api/iap/record?accountid=") + ACCOUNT + "&deviceid=dev1", again);
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(json::parse(r.body)["recorded"], false);
    EXPECT_EQ(history().size(), 1u);
}

TEST_F(PurchaseRecord, APurchaseMadeWhileTheServerIsAwayIsReportedAtTheNextStart) {
    const auto data = apptest::freshDir("iap-later");
    writePlayer(data, 2, 40);
    {
        // The inner scope ends the first game, so the second has to pick the purchase up from what
        // was saved.
        EconomyGame g(data);
        g.start();
        server.stop();
        buyBundle(g);
        g.d().seconds(2);  // the refused connection is answered at once
        EXPECT_TRUE(waiting(g)) << "the purchase waits for the server";
    }
    // serverUrl is not set again, so the test counts on the restarted server having the same
    // address.
    server.start();
    EconomyGame g(data);
    g.start();
    g.d().waitUntil("the report at start", [&] { return !waiting(g); });
    const json h = history();
    ASSERT_EQ(h.size(), 1u) << h.dump();
    EXPECT_EQ(h[0]["sku"], econtest::BUNDLE);
    EXPECT_EQ(g.gold(), 40 + econtest::BUNDLE_GOLD) << "granted once, in the first run";
}

TEST_F(PurchaseRecord, BadReportsAreRefusedAndStoreNothing) {
    // Each case spoils either the query or this body and leaves the other valid, so a 400 has one
    // possible cause.
    const std::string ok = R"({"transaction":"T-1","sku":"tesra_small_01","price":0.99,"store":"test"})";
    struct Case {
        const char* what;
        std::string query, body;
        int status;
    } cases[] = {
        {"account not a GUID", "accountid=x&deviceid=d", ok, 400},
        {"no device", std::string("accountid=") + ACCOUNT, ok, 400},
        {"not JSON", std::string("accountid=") + ACCOUNT + "&deviceid=d", "{", 400},
        {"transaction with a quote", std::string("accountid=") + ACCOUNT + "&deviceid=d",
         R"({"transaction":"T'1","sku":"tesra_small_01","price":0.99,"store":"test"})", 400},
        {"price as text", std::string("accountid=") + ACCOUNT + "&deviceid=d",
         R"({"transaction":"T-1","sku":"tesra_small_01","price":"0.99","store":"test"})", 400},
        {"negative price", std::string("accountid=") + ACCOUNT + "&deviceid=d",
         R"({"transaction":"T-1","sku":"tesra_small_01","price":-1,"store":"test"})", 400},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(server.put("/api/iap/record?" + c.query, c.body).status, c.status);
    }
    // Checked before the valid report below, which reuses T-1: its 200 also shows that the refused
    // reports did not claim that transaction.
    EXPECT_TRUE(history().empty());
    // A transaction belongs to one account and one product.
    EXPECT_EQ(server.put(std::string("/api/iap/record?accountid=") + ACCOUNT + "&deviceid=d", ok).status, 200);
    EXPECT_EQ(server.put("/api/iap/record?accountid=BBBBBBBBBBBBBBBBBBBBBB&deviceid=d", ok).status, 409);
    EXPECT_EQ(server.put(std::string("/api/iap/record?accountid=") + ACCOUNT + "&deviceid=d",
                         R"({"transaction":"T-1","sku":"tesra_large_50","price":49.99,"store":"test"})")
                  .status,
              409);
    EXPECT_EQ(history().size(), 1u);
}

} // namespace
