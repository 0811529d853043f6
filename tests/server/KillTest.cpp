// SIGKILL in the middle of a stream of syncs: after the restart every
// answered sync is in the current copy, and nothing is half-written.

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "server/store/SqliteDb.h"
#include "tests/support/TestDatabase.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/Wait.h"

namespace {

using nlohmann::json;
using tesra::testing::accountTarget;

TEST(ServerKill, EveryAnsweredSyncSurvivesAndNoneIsHalfWritten) {
    engine::testing::TestServer srv;
    srv.start();
    const std::string dev = "KKKKKKKKKKKKKKKKKKKKKK", acc = "kkkkkkkkkkkkkkkkkkkkkk";
    const std::string target = accountTarget("syncdoc", dev, acc, "");
    const uint16_t port = srv.port();

    // Each sync writes the same number to two keys (and a padding), so a
    // half-written sync would show them apart.
    std::atomic<long> answered{0};
    std::thread client([&] {
        for (long i = 1;; ++i) {
            const json body{{"doc", {{"n", i}, {"copy.n", i}, {"pad", std::string(2000, 'p')}}}, {"op", "update"}};
            auto r = engine::testing::httpRequest(port, "PUT", target, body.dump());
            if (r.status != 200) return;
            answered = i;
        }
    });
    engine::testing::waitUntil("40 answered syncs", [&] { return answered.load() >= 40; });
    srv.kill();
    client.join();
    const long last = answered.load();

    srv.start();
    auto r = srv.put("/api/clientdata/viewdoc?deviceid=" + dev, "{}");
    ASSERT_EQ(r.status, 200) << r.body;
    const json doc = r.json();
    const long n = doc["n"].get<long>();
    // The sync on the wire at the kill may have been stored without its answer.
    EXPECT_TRUE(n == last || n == last + 1) << "stored " << n << ", last answered " << last;
    EXPECT_EQ(doc["copy"]["n"], n);
    EXPECT_EQ(srv.put(target, json{{"doc", {{"n", n + 1}}}, {"op", "update"}}.dump()).json()["result"], "OK");
    srv.stop();

    if (engine::testing::testingOnPostgres()) return;  // PostgreSQL keeps its own files whole
    tesra::server::store::SqliteDb db(srv.dbFile());
    tesra::server::store::Db::Read read(db);
    auto check = read.prepare("PRAGMA integrity_check");
    ASSERT_TRUE(check.step());
    EXPECT_EQ(check.text(0), "ok");
}

} // namespace
