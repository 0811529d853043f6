// The store under concurrent writers: units of work (on SQLite, sharing a
// commit: group commit) must each be durable when their transaction returns,
// visible to every reader from then on, in the order they were made, and a
// unit that fails must take none of its changes with it nor any other's.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "server/Ids.h"
#include "server/store/SqliteDb.h"
#include "server/store/SqliteStore.h"
#include "server/store/Store.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestDatabase.h"

using namespace tesra::server;

namespace {

TEST(StoreWrites, ConcurrentUnitsAreDurableVisibleInOrderAndFailuresRollBackAlone) {
    engine::testing::TempDir dir{"store-writes"};
    const auto db = engine::testing::freshTestDatabase(dir.path());
    constexpr int kThreads = 8, kUnits = 140;  // the last unit succeeds
    auto failsOn = [](int i) { return i % 7 == 3; };
    std::vector<std::string> accounts;
    for (int t = 0; t < kThreads; ++t) accounts.push_back(newCompactGuid());

    std::atomic<int> wrong{0};
    {
        auto store = store::openStore(db);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                const std::string& id = accounts[static_cast<size_t>(t)];
                int64_t lastGood = 0;
                for (int i = 1; i <= kUnits; ++i) {
                    try {
                        store->accounts().transact([&](store::AccountTx& tx) {
                            tx.putAccount(store::AccountRow{id, i, "unit" + std::to_string(i), "{}", 0, 0});
                            tx.putDevice(store::DeviceCopy{id, "unit" + std::to_string(i), i, "{}", std::nullopt, 0});
                            if (failsOn(i)) throw std::runtime_error("this unit fails");
                        });
                        lastGood = i;
                    } catch (const std::runtime_error&) {
                        if (!failsOn(i)) ++wrong;  // only the failing units may throw
                    }
                    // Whatever a reader sees from now on is the last unit that succeeded.
                    const auto row = store->accounts().account(id);
                    if (!row || row->version != lastGood) ++wrong;
                }
            });
        }
        for (auto& th : threads) th.join();
    }
    EXPECT_EQ(wrong.load(), 0);

    // Reopened: every successful unit is there, none of the failed ones.
    auto store = store::openStore(db);
    int expectedDevices = 0;
    for (int i = 1; i <= kUnits; ++i) expectedDevices += failsOn(i) ? 0 : 1;
    for (const auto& id : accounts) {
        const auto row = store->accounts().account(id);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->version, kUnits);
        const auto devices = store->accounts().devicesOf(id);
        EXPECT_EQ(static_cast<int>(devices.size()), expectedDevices);
        for (const auto& d : devices) EXPECT_FALSE(failsOn(static_cast<int>(d.baseVersion))) << d.deviceId;
    }
}

} // namespace

namespace {

// A device sends a telemetry chunk again while its first copy waits in the
// open batch (the answer to the first was slow, not lost). When that batch
// fails to commit, the second copy must not be answered "sent before": the
// device would drop records the server never kept.
TEST(StoreWrites, AChunkSentAgainIsNotCalledDuplicateOfOneWhoseBatchFailed) {
    engine::testing::TempDir dir{"store-dedup"};
    auto owned = std::make_unique<store::SqliteDb>(dir.path() / "server.sqlite");
    store::SqliteDb& db = *owned;
    // The first unit waits for the second to queue before it commits; on a
    // busy machine that takes longer than a batch may normally stay open.
    db.setMaxBatchAge(std::chrono::seconds(10));
    store::SqlStore store(std::move(owned));
    {
        // A deferred foreign key fails at COMMIT, not before: a batch that fails.
        store::SqliteDb::Write w(db);
        w.execScript("CREATE TABLE parent (id INTEGER PRIMARY KEY);"
                     "CREATE TABLE child (p INTEGER REFERENCES parent (id) DEFERRABLE INITIALLY DEFERRED);");
        w.commit();
    }
    int sharedBatches = 0;
    for (int attempt = 0; attempt < 50 && sharedBatches < 3; ++attempt) {
        const std::string body = "[{\"n\":" + std::to_string(attempt) + "}]", hash = "hash" + std::to_string(attempt);
        std::atomic<bool> holding{false}, firstFailed{false};
        std::thread first([&] {
            try {
                store::SqliteDb::Write w(db);
                w.prepare("INSERT INTO log_chunks (device_id, received_at, records, body, body_hash) "
                          "VALUES ('dev', 0, 1, ?1, ?2)")
                    .bindBlob(1, body)
                    .bind(2, hash)
                    .run();
                w.prepare("INSERT INTO child (p) VALUES (?1)").bind(1, attempt + 1).run();
                holding = true;
                // The second copy queues behind this unit, so both share the batch.
                while (db.writersWaiting() == 0) std::this_thread::yield();
                w.commit();
            } catch (const store::SqliteError&) {
                firstFailed = true;
            }
        });
        while (!holding) std::this_thread::yield();
        std::optional<int64_t> again;
        bool againFailed = false;
        std::thread second([&] {
            try {
                again = store.logs().append("dev", 1, body, hash);
            } catch (const store::SqliteError&) {
                againFailed = true;
            }
        });
        first.join();
        second.join();
        ASSERT_TRUE(firstFailed);
        if (again && *again > 0) continue;  // the batch failed before the copy queued: stored anew
        ++sharedBatches;
        EXPECT_TRUE(againFailed) << "answered as sent before, yet nothing was kept";
    }
    EXPECT_GT(sharedBatches, 0) << "the two copies never shared a batch";
    // The device sends the chunk again later: now it is kept.
    EXPECT_TRUE(store.logs().append("dev", 1, "[{}]", "later"));
}

} // namespace
