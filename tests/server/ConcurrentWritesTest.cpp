// Several server processes on one PostgreSQL database under concurrent
// writes through all of them.
// Leaderboards: many clients post increases for the same players, into
// shared brackets. No increase is lost (a player's score is the sum of what
// was posted, stopped at the cap), no client ever sees a score fall, the
// brackets keep their size, every process answers the same leaderboards,
// and the prizes claimed through any process follow the scores' order.
// Account syncs: many clients change the same accounts' documents at once;
// every change is kept and counted in the account's version.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

#include "server/Ids.h"
#include "server/store/PgDb.h"
#include "server/store/Store.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestServer.h"

namespace {

using engine::testing::TestServer;
using nlohmann::json;

constexpr int kServers = 3, kPlayers = 12, kClients = 12, kPostsPerClient = 24;
constexpr int kBracketSize = 5;
constexpr int64_t kMaxDelta = 1'000'000, kCap = 2'000'000'000;

// Three processes on one fresh database (none when this run is on SQLite).
std::vector<std::unique_ptr<TestServer>> startServers() {
    std::vector<std::unique_ptr<TestServer>> servers;
    servers.push_back(std::make_unique<TestServer>());
    for (int i = 1; i < kServers; ++i) servers.push_back(std::make_unique<TestServer>(servers[0]->db()));
    for (auto& s : servers) s->start();
    return servers;
}

struct Player {
    std::string account, device, pid;
};

// One accepted post as its client saw it.
struct Post {
    int player;
    int64_t delta;
};

TEST(ConcurrentScores, PostsThroughSeveralProcessesAddUpAndRanksFollowScores) {
    if (!engine::testing::testingOnPostgres())
        GTEST_SKIP() << "several processes share a database on PostgreSQL only";
    const auto servers = startServers();
    auto server = [&](int n) -> TestServer& { return *servers[static_cast<size_t>(n % kServers)]; };

    std::vector<std::string> define{"events", "define", "--eid", "race", "--duration", "1h", "--bracket-size",
                                    std::to_string(kBracketSize)};
    for (int rank = 0; rank < kBracketSize; ++rank) {
        define.push_back("--prize");
        define.push_back(std::to_string(rank) + ":gold=" + std::to_string(kBracketSize - rank));
    }
    ASSERT_EQ(server(0).admin(define).exitCode, 0);

    std::vector<Player> players;
    for (int p = 0; p < kPlayers; ++p) {
        Player pl{tesra::server::newCompactGuid(), tesra::server::newCompactGuid(), tesra::server::newCompactGuid()};
        const std::string q = "?accountid=" + pl.account + "&deviceid=" + pl.device;
        ASSERT_EQ(server(p).put("/api/clientdata/resolve" + q, "{}").status, 200);
        ASSERT_EQ(server(p).put("/api/clientdata/syncdoc" + q,
                                json{{"doc", {{"_pid", pl.pid}, {"eventUserName", "P" + std::to_string(p)}}},
                                     {"op", "update"}}
                                    .dump())
                      .status,
                  200);
        players.push_back(pl);
    }
    auto player = [&](int p) -> const Player& { return players[static_cast<size_t>(p)]; };
    auto scoreTarget = [&](int p) { return "/api/lbevents/score?accountid=" + player(p).account + "&eventid=race"; };
    auto body = [](int64_t delta) { return json{{"iteration", 0}, {"delta", delta}, {"fbid", ""}}.dump(); };

    // Player 0 comes near the cap first: its posts below stop there.
    constexpr int64_t kNearCap = kCap - 5 * kMaxDelta / 2;
    ASSERT_EQ(server(0).put(scoreTarget(0), body(1)).json()["result"], "");
    {
        tesra::server::store::PgDb db(servers[0]->db());
        tesra::server::store::Db::Write w(db);
        w.prepare("UPDATE event_entries SET score = ?1 WHERE account = ?2").bind(1, kNearCap).bind(2, player(0).account).run();
        w.commit();
    }

    // Every client posts through its own process, to every player in turn.
    std::vector<std::vector<Post>> posted(kClients);
    std::vector<std::string> faults(kClients);
    std::vector<std::thread> clients;
    for (size_t c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            const int client = static_cast<int>(c);
            std::mt19937 random(static_cast<unsigned>(client + 1));
            std::uniform_int_distribution<int64_t> deltas(1, kMaxDelta - 1);
            std::map<std::string, int64_t> seen;  // pid -> the highest score this client has seen
            for (int i = 0; i < kPostsPerClient && faults[c].empty(); ++i) {
                const int p = (client * 5 + i) % kPlayers;
                const int64_t delta = p == 0 ? kMaxDelta : deltas(random);
                const auto reply = server(client).put(scoreTarget(p), body(delta));
                const json j = reply.json();
                if (reply.status != 200 || !j.is_object() || j.value("result", "?") != "") {
                    faults[c] = "a post was refused: " + std::to_string(reply.status) + " " + reply.body;
                    break;
                }
                posted[c].push_back({p, delta});
                for (const auto& [pid, row] : j["entries"].items()) {
                    const int64_t score = row["score"].get<int64_t>();
                    if (score < seen[pid])
                        faults[c] = "a score fell from " + std::to_string(seen[pid]) + " to " + std::to_string(score);
                    seen[pid] = std::max(seen[pid], score);
                }
            }
        });
    }
    for (auto& t : clients) t.join();
    for (const auto& f : faults) EXPECT_EQ(f, "");

    std::map<std::string, int64_t> expected;  // pid -> final score
    expected[player(0).pid] = kNearCap;
    for (int p = 1; p < kPlayers; ++p) expected[player(p).pid] = 0;
    for (const auto& list : posted)
        for (const Post& post : list) {
            auto& score = expected[player(post.player).pid];
            score = std::min(kCap, score + post.delta);
        }
    ASSERT_EQ(expected[player(0).pid], kCap);

    // Every process answers each player's leaderboard alike, with every
    // score as posted; the brackets hold at most their size.
    std::map<std::string, std::set<std::string>> brackets;  // id -> pids
    for (int p = 0; p < kPlayers; ++p) {
        json first;
        for (int s = 0; s < kServers; ++s) {
            const json board =
                server(s).put("/api/lbevents/leaderboard?accountid=" + player(p).account + "&eventid=race", "{}").json();
            if (s == 0) first = board;
            EXPECT_EQ(board, first) << "player " << p << " through process " << s;
        }
        ASSERT_TRUE(first.contains("entries")) << first;
        EXPECT_TRUE(first["entries"].contains(player(p).pid));
        for (const auto& [pid, row] : first["entries"].items()) {
            EXPECT_EQ(row["score"], expected[pid]) << pid;
            brackets[first["id"].get<std::string>()].insert(pid);
        }
    }
    EXPECT_EQ(brackets.size(), static_cast<size_t>((kPlayers + kBracketSize - 1) / kBracketSize));
    for (const auto& [id, pids] : brackets) EXPECT_LE(pids.size(), static_cast<size_t>(kBracketSize)) << id;

    // Claimed through different processes, once each; each prize is that
    // of the player's rank by score in its bracket.
    ASSERT_EQ(server(0).admin({"events", "end", "race"}).exitCode, 0);
    for (int p = 0; p < kPlayers; ++p) {
        const std::string target = "/api/lbevents/claim?accountid=" + player(p).account + "&eventid=race";
        EXPECT_EQ(server(p).put(target).json(), json::object()) << p;
        EXPECT_EQ(server(p + 1).put(target).json(), json({{"result", "nothing-to-claim"}})) << p;
    }
    tesra::server::store::PgDb db(servers[0]->db());
    tesra::server::store::Db::Read r(db);
    auto q = r.prepare("SELECT bracket, score, reached, pid, prize FROM event_entries WHERE eid = 'race'");
    std::map<std::string, std::vector<std::tuple<int64_t, int64_t, std::string, json>>> rows;  // bracket -> rows
    while (q.step())
        rows[q.text(0)].emplace_back(-q.int64(1), q.int64(2), q.text(3), json::parse(q.text(4), nullptr, false));
    ASSERT_EQ(rows.size(), brackets.size());
    for (auto& [bracket, list] : rows) {
        std::sort(list.begin(), list.end(),
                  [](const auto& a, const auto& b) { return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b)); });
        for (size_t rank = 0; rank < list.size(); ++rank) {
            const auto& [negScore, reached, pid, prize] = list[rank];
            EXPECT_EQ(-negScore, expected[pid]);
            EXPECT_EQ(prize, json({{"gold", kBracketSize - static_cast<int>(rank)}})) << "rank " << rank << " of " << bracket;
        }
    }
}

TEST(ConcurrentSyncs, EveryChangeToAnAccountThroughAnyProcessIsKept) {
    if (!engine::testing::testingOnPostgres())
        GTEST_SKIP() << "several processes share a database on PostgreSQL only";
    constexpr int kAccounts = 4, kSyncers = 16, kSyncsEach = 10;
    const auto servers = startServers();
    std::vector<std::pair<std::string, std::string>> accounts;  // account, its device
    for (int a = 0; a < kAccounts; ++a) {
        accounts.emplace_back(tesra::server::newCompactGuid(), tesra::server::newCompactGuid());
        ASSERT_EQ(servers[0]->put("/api/clientdata/resolve?accountid=" + accounts.back().first +
                                      "&deviceid=" + accounts.back().second,
                                  "{}")
                      .status,
                  200);
    }
    // Syncer s changes its own key of account s % kAccounts, through
    // process s % kServers, kSyncsEach times.
    std::vector<std::string> faults(kSyncers);
    std::vector<std::thread> syncers;
    for (size_t s = 0; s < kSyncers; ++s) {
        syncers.emplace_back([&, s] {
            const auto& [account, device] = accounts[s % kAccounts];
            for (int i = 1; i <= kSyncsEach; ++i) {
                const json body = {{"doc", {{"k" + std::to_string(s), i}}}, {"op", "update"}};
                const auto r = servers[s % kServers]->put(
                    "/api/clientdata/syncdoc?accountid=" + account + "&deviceid=" + device, body.dump());
                if (r.status != 200 || r.json().value("result", "") != "OK") faults[s] = r.body;
            }
        });
    }
    for (auto& t : syncers) t.join();
    for (const auto& f : faults) EXPECT_EQ(f, "");

    auto store = tesra::server::store::openStore(servers[0]->db());
    for (size_t a = 0; a < kAccounts; ++a) {
        const auto row = store->accounts().account(accounts[a].first);
        ASSERT_TRUE(row && row->doc);
        EXPECT_EQ(row->version, kSyncers / kAccounts * kSyncsEach) << a;
        json expected = json::object();
        for (size_t s = a; s < kSyncers; s += kAccounts) expected["k" + std::to_string(s)] = kSyncsEach;
        EXPECT_EQ(json::parse(*row->doc), expected) << a;
    }
}

} // namespace
