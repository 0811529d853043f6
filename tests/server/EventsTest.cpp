// Live events: the schedule arithmetic, and the store's rules against a real
// SQLite file (scores only rise and stop at the run's end, brackets, the
// player's own row, a claim granted once), then the endpoints of a real
// server.

#include <gtest/gtest.h>

#include "server/EventSchedule.h"
#include "server/Ids.h"
#include "server/store/EventStore.h"
#include "server/store/Store.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestServer.h"

using namespace tesra::server;
using nlohmann::json;

namespace {

// Tests live events at three levels: the schedule arithmetic, the event store on a fresh database,
// and the HTTP endpoints of a real server. The first two pass every time in as an offset from one
// fixed start, so their results do not depend on the clock. The endpoint tests define events
// through the admin command and run on real time. In the store and over HTTP a player is addressed
// by a private account id, while leaderboard rows are keyed by a public pid. A score must be
// posted before there is anything to show or claim.
constexpr int64_t kDay = 86'400'000;
constexpr int64_t kT0 = 1'800'000'000'000;

TEST(EventSchedule, RunsRepeatAfterTheirPause) {
    // Two-day runs with a day's pause: day 0-2 on, 2-3 off, 3-5 on.
    const EventSchedule s{kT0, 2 * kDay, kDay, true};
    struct Case {
        int64_t at;
        int64_t iteration;
        bool active;
    };
    // The period is run plus pause, 3 days. Day 2.5 is still iteration 0 but past its 2 days, so
    // it is off. Before the start the expected numbers round toward zero: 1 ms before is iteration
    // 0, exactly 3 days before is -1 and on, and 1 ms earlier is still -1 but off.
    for (const Case& c : {Case{kT0, 0, true}, Case{kT0 + 2 * kDay - 1, 0, true}, Case{kT0 + 5 * kDay / 2, 0, false},
                          Case{kT0 + 3 * kDay, 1, true}, Case{kT0 - 1, 0, false}, Case{kT0 - 3 * kDay, -1, true}, Case{kT0 - 3 * kDay - 1, -1, false}}) {
        EXPECT_EQ(s.iteration(c.at), c.iteration) << c.at - kT0;
        EXPECT_EQ(s.active(s.iteration(c.at), c.at), c.active) << c.at - kT0;
    }
    const EventSchedule once{kT0, kDay, 0, false};
    // The end is exclusive: the last millisecond of the day still belongs to the run, and the next
    // one does not.
    EXPECT_FALSE(once.over(kT0 + kDay - 1));
    EXPECT_TRUE(once.over(kT0 + kDay));
}

TEST(EventDefinition, RefusesDefinitionsTheGameCouldNotRun) {
    const json good = {{"eid", "spring"}, {"start", kT0}, {"duration", kDay}, {"delay", 0}, {"looping", false}};
    // Proves the base definition valid first. Otherwise the cases below could throw for a reason
    // they all share.
    EXPECT_NO_THROW(EventDefinition::fromJson(good));
    for (const auto& [key, value] : std::vector<std::pair<std::string, json>>{
             {"eid", "a b"}, {"eid", "../x"}, {"start", "soon"}, {"duration", 0}, {"delay", -1},
             {"looping", "yes"}, {"bracket_size", 0}, {"client_data", {{"prizes", {{"0", "gold"}}}}}}) {
        json bad = good;
        // Replaces a field of the valid definition, or adds one it lacks, such as bracket_size, so
        // a case differs from it in one field.
        bad[key] = value;
        EXPECT_THROW(EventDefinition::fromJson(bad), std::invalid_argument) << key << "=" << value;
    }
}

// Gives each test a fresh database with one looping event, "spring", and 110 made-up players. The
// event runs for a day and pauses for a day, so iteration 1 begins at kT0 + 2 * kDay.
class EventStoreTest : public ::testing::Test {
protected:
    // The order of these members matters: the database is opened inside dir, and events refers
    // into db. Destruction runs in reverse, so the store goes before its directory.
    engine::testing::TempDir dir{"events"};
    std::unique_ptr<store::Store> db = store::openStore(engine::testing::freshTestDatabase(dir.path()));
    store::EventStore& events = db->events();

    // Builds player n from the lists filled in SetUp(). at() throws for an n outside 0 to 109
    // instead of reading past the end.
    store::EventPlayer player(int n) {
        return {accounts.at(static_cast<size_t>(n)), pids.at(static_cast<size_t>(n)), "P" + std::to_string(n), "", n};
    }
    void SetUp() override {
        // The leaderboard test needs 106 players, one more than a bracket holds.
        for (int i = 0; i < 110; ++i) {
            accounts.push_back(newCompactGuid());
            pids.push_back(newCompactGuid());
        }
        EventDefinition d = EventDefinition::fromJson(
            {{"eid", "spring"}, {"start", kT0}, {"duration", kDay}, {"delay", kDay}, {"looping", true},
             {"bracket_size", 105}, {"client_data", {{"prizes", {{"0", {{"gold", 500}}}}}}}});
        events.defineEvent(d);
    }
    // Parallel lists: accounts[n] and pids[n] belong to the same player.
    std::vector<std::string> accounts, pids;
};

TEST_F(EventStoreTest, ScoresOnlyRiseAndOnlyWhileTheRunIsOn) {
    auto a = events.postScore("spring", player(0), 0, 5, kT0 + 10);
    EXPECT_EQ(a["result"], "");
    EXPECT_EQ(a["entries"][pids[0]]["score"], 5);
    a = events.postScore("spring", player(0), 0, 3, kT0 + 20);
    // A post carries an increase, not a total: 5 and then 3 make 8.
    EXPECT_EQ(a["entries"][pids[0]]["score"], 8);

    struct Case {
        const char* eid;
        int64_t iteration, delta, at;
        const char* result;
    };
    // Each case is refused for its own reason. kT0 + kDay is the first moment of the pause and
    // already counts as ended.
    for (const Case& c : {Case{"spring", 0, -4, kT0 + 30, "bad-delta"}, Case{"spring", 0, 1, kT0 + kDay, "ended"},
                          Case{"spring", 1, 1, kT0 + 30, "wrong-iteration"},
                          Case{"spring", 0, 1, kT0 - 10, "not-started"}, Case{"winter", 0, 1, kT0, "no-event"}}) {
        // The whole reply is compared, so a refusal carries the result and no leaderboard.
        EXPECT_EQ(events.postScore(c.eid, player(0), c.iteration, c.delta, c.at), json({{"result", c.result}}))
            << c.result;
    }
    // Still 8, so none of the refused posts changed the score.
    EXPECT_EQ(events.leaderboard("spring", accounts[0], "")["entries"][pids[0]]["score"], 8);

    // The next run starts a new leaderboard; an operator's end stops scores.
    EXPECT_EQ(events.postScore("spring", player(0), 1, 2, kT0 + 2 * kDay)["entries"][pids[0]]["score"], 2);
    ASSERT_TRUE(events.endEvent("spring"));
    // One millisecond after an accepted post of the same iteration, so endEvent() alone makes the
    // difference.
    EXPECT_EQ(events.postScore("spring", player(0), 1, 2, kT0 + 2 * kDay + 1), json({{"result", "ended"}}));
    EXPECT_FALSE(events.endEvent("winter"));
}

TEST_F(EventStoreTest, LeaderboardsShowTheTopRowsAndThePlayersOwnAndPrizesAreClaimedOnce) {
    // Scores fall as the index rises, so player i has rank i counted from 0: player 0 scores 200
    // and player 102 scores 98.
    for (int i = 0; i < 103; ++i) events.postScore("spring", player(i), 0, 200 - i, kT0 + i);
    // Player 102 ranks 103rd: beyond the top 100, still in the answer.
    const json board = events.leaderboard("spring", accounts[102], "");
    // The top 100 rows plus the player's own make 101. Player 101 is also outside the top 100 but
    // is not the one asking, so that row is missing.
    EXPECT_EQ(board["entries"].size(), 101u);
    EXPECT_EQ(board["entries"][pids[102]]["score"], 98);
    EXPECT_FALSE(board["entries"].contains(pids[101]));
    EXPECT_EQ(board["client_data"]["prizes"]["0"]["gold"], 500);
    EXPECT_EQ(board["eid"], "spring");
    EXPECT_EQ(board["iteration"], 0);
    // Player 0 is already among the top 100, so no extra row is added.
    EXPECT_EQ(events.leaderboard("spring", accounts[0], board["id"].get<std::string>())["entries"].size(), 100u);
    // Bracket size 105: the 106th player of the run opens a second bracket.
    for (int i = 103; i < 106; ++i) events.postScore("spring", player(i), 0, 1, kT0 + 200);
    // Players 103 and 104 fill the first bracket to 105, and player 105 lands in the next.
    EXPECT_NE(events.leaderboard("spring", accounts[105], "")["id"], board["id"]);

    // A claim made too early is refused without using it up: the same player's claim after the run
    // succeeds below.
    EXPECT_EQ(events.claim("spring", accounts[0], kT0 + 10), json({{"result", "running"}}));
    const json now = events.current(accounts[0], kT0 + kDay + 1);
    EXPECT_TRUE(now["leaderboards"].contains("spring"));  // over, not claimed yet
    // An empty object is the answer to a successful claim. Refusals carry a result.
    EXPECT_EQ(events.claim("spring", accounts[0], kT0 + kDay + 1), json::object());
    EXPECT_EQ(events.claim("spring", accounts[0], kT0 + kDay + 2), json({{"result", "nothing-to-claim"}}));
    EXPECT_FALSE(events.current(accounts[0], kT0 + kDay + 3)["leaderboards"].contains("spring"));
    // An account that never posted gets the same answer as one that has already claimed.
    EXPECT_EQ(events.claim("spring", newCompactGuid(), kT0 + kDay + 2), json({{"result", "nothing-to-claim"}}));
}

TEST(EventEndpoints, AnswerTheEventsOfAnAdminDefinitionAndRefuseBadQueries) {
    engine::testing::TestServer srv;
    srv.start();
    ASSERT_EQ(srv.admin({"events", "define", "--eid", "spring", "--duration", "1h", "--puzzle-type", "Daily",
                         "--prize", "0:gold=500"})
                  .exitCode,
              0);
    ASSERT_EQ(srv.admin({"events", "define", "--eid", "old", "--start", "2020-01-01T00:00:00Z", "--duration", "1d"})
                  .exitCode,
              0);
    const std::string account = newCompactGuid();
    auto r = srv.put("/api/lbevents/current?accountid=" + account);
    ASSERT_EQ(r.status, 200) << r.body;
    const json j = r.json();
    ASSERT_TRUE(j["defs"].contains("spring"));
    EXPECT_FALSE(j["defs"].contains("old"));  // its only run is over
    EXPECT_EQ(j["defs"]["spring"]["duration"], 3'600'000);
    // The options end up in client_data: --puzzle-type as puzzleType, and "0:gold=500" as rank 0
    // with 500 gold.
    EXPECT_EQ(j["defs"]["spring"]["client_data"], json({{"puzzleType", "Daily"}, {"prizes", {{"0", {{"gold", 500}}}}}}));
    EXPECT_EQ(j["leaderboards"], json::object());

    auto claim = srv.put("/api/lbevents/claim?accountid=" + account + "&eventid=spring");
    // The event is still running, but this account has no score in it, so the answer is not
    // "running" as it is for a player who has posted.
    EXPECT_EQ(claim.json(), json({{"result", "nothing-to-claim"}}));
    // In turn: an account id shaped like a path, an event id that decodes to a quote and a
    // semicolon, and a missing event id.
    for (const std::string& target : std::vector<std::string>{"/api/lbevents/current?accountid=../../x",
                                                              "/api/lbevents/claim?accountid=" + account + "&eventid=a%27%3B",
                                                              "/api/lbevents/score?accountid=" + account}) {
        EXPECT_EQ(srv.put(target).status, 400) << target;
    }
    // The query is valid and the body is not, so the refusal comes as a result in the JSON.
    EXPECT_EQ(srv.put("/api/lbevents/score?accountid=" + account + "&eventid=spring", "{\"iteration\":\"x\"}").json()["result"], "bad-request");
    ASSERT_EQ(srv.admin({"events", "end", "spring"}).exitCode, 0);
    EXPECT_FALSE(srv.put("/api/lbevents/current?accountid=" + account).json()["defs"].contains("spring"));
    EXPECT_NE(srv.admin({"events", "end", "nope"}).exitCode, 0);
    EXPECT_NE(srv.admin({"events", "define", "--eid", "x", "--duration", "soon"}).exitCode, 0);
}

TEST(EventEndpoints, ScoresOfASyncedAccountShowUnderItsPublicId) {
    engine::testing::TestServer srv;
    srv.start();
    ASSERT_EQ(srv.admin({"events", "define", "--eid", "spring", "--duration", "1h"}).exitCode, 0);
    const std::string account = newCompactGuid(), device = newCompactGuid(), pid = newCompactGuid();
    const std::string q = "?accountid=" + account + "&deviceid=" + device;
    const std::string score = "/api/lbevents/score?accountid=" + account + "&eventid=spring";
    // Unknown to the server until its account has synced.
    EXPECT_EQ(srv.put(score, R"({"iteration":0,"delta":4,"fbid":""})").json()["result"], "unknown-account");
    ASSERT_EQ(srv.put("/api/clientdata/resolve" + q, "{}").status, 200);
    ASSERT_EQ(srv.put("/api/clientdata/syncdoc" + q,
                      json{{"doc", {{"_pid", pid}, {"eventUserName", "Ada"}, {"eventUserImg", 7}}}, {"op", "update"}}.dump())
                  .status,
              200);
    auto r = srv.put(score, R"({"iteration":0,"delta":4,"fbid":""})").json();
    EXPECT_EQ(r["result"], "");
    // The synced fields _pid, eventUserName and eventUserImg become the row's pid, name and img. A
    // score of 4 and not 8 shows that the post refused as unknown-account was not counted.
    EXPECT_EQ(r["entries"][pid], json({{"pid", pid}, {"name", "Ada"}, {"fbid", ""}, {"img", 7}, {"score", 4}}));
    EXPECT_EQ(r["entries"].dump().find(account), std::string::npos);  // the account id stays private
    // The leaderboard id from the score's reply is sent back as lbid, as a client that already
    // knows its board would do.
    auto board = srv.put("/api/lbevents/leaderboard?accountid=" + account + "&eventid=spring",
                         json{{"lbid", r["id"]}}.dump());
    EXPECT_EQ(board.json()["entries"][pid]["score"], 4);
    EXPECT_TRUE(srv.put("/api/lbevents/current?accountid=" + account).json()["leaderboards"].contains("spring"));
}

} // namespace
