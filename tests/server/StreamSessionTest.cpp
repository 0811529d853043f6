// The realtime protocol of one connection, against a real SQLite store and a
// connection that records what the server sends.

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "tests/support/TempDir.h"
#include "tests/support/TestDatabase.h"
#include "server/FeedDiff.h"
#include "server/FeedHub.h"
#include "server/Ids.h"
#include "server/StreamFeeds.h"
#include "server/StreamSession.h"
#include "server/WebSocket.h"
#include "server/store/Store.h"
#include "server/store/StreamStore.h"

using namespace tesra::server;
using nlohmann::json;

namespace {

// Drives StreamSession objects directly, without sockets: frames go in as JSON text through
// onText, and what the session sends back is parsed and kept until a test takes it. The clients of
// one test share a store, a feed hub and a clock that moves only when the test moves it, so one
// connection can see another's change and round trips are exact. Tests call take() between steps,
// so that each assertion sees just the frames of the last step. The feed diff cases at the end
// need no session and call the functions directly.
class RecordingConnection : public WebSocketConnection {
public:
    void send(std::string text) override {
        std::lock_guard lock(_m);
        sent.push_back(json::parse(text));
    }
    void close() override {}
    const std::string& remote() const override { return _remote; }
    // The queue always looks empty, so a sender that looks at the backlog never finds one here.
    size_t queuedBytes() const override { return 0; }

    // The frames sent since the last call.
    std::vector<json> take() {
        std::lock_guard lock(_m);
        // Handing out the frames and leaving an empty list happen under one lock, so a frame is
        // neither lost nor taken twice.
        return std::exchange(sent, {});
    }
    std::vector<json> sent;

private:
    std::mutex _m;
    std::string _remote = "127.0.0.1:50000";
};

class StreamSessionTest : public ::testing::Test {
protected:
    // The order of these members matters: each uses the ones above it, and they are destroyed in
    // reverse, so the services and the hub go before the store, and the store before its
    // directory.
    engine::testing::TempDir dir{"stream"};
    std::unique_ptr<store::Store> db = store::openStore(engine::testing::freshTestDatabase(dir.path()));
    // Milliseconds. Sessions read this through the lambda in services, so a test that adds to it
    // moves the time for connections that are already open.
    int64_t clock = 1'700'000'000'000;
    // The hub gets its documents through this callback, which reads from the same store the
    // sessions write to.
    FeedHub hub{[this](const std::string& p, const std::string& u) { return feedDocument(*db, p, u); }};
    StreamServices services{db->stream(), hub, [this] { return clock; }, [] {}};

    // The test keeps its own shared pointer to the connection, so it can read the recorded frames
    // whatever the session does with its copy.
    struct Client {
        std::shared_ptr<RecordingConnection> conn = std::make_shared<RecordingConnection>();
        std::unique_ptr<StreamSession> session;
        void frame(const std::string& cha, const json& pay) { session->onText(json{{"_cha", cha}, {"_pay", pay}}.dump()); }
    };
    // Only makes the connection. No session is requested yet, so a test that needs one has to send
    // the "_ses" frame itself.
    Client connect() {
        Client c;
        c.session = std::make_unique<StreamSession>(services, c.conn);
        return c;
    }
    // Wraps a game message with its index. Nothing here counts, so the test picks the index and
    // can repeat one or leave a gap on purpose.
    static json gm(int idx, const json& inner) { return {{"_idx", idx}, {"_pay", inner}}; }
};

TEST_F(StreamSessionTest, ANewSessionResumesWithTheLastGameMessageStored) {
    auto a = connect();
    // An empty "_ses" asks for a new session, whose id comes back in the reply.
    a.frame("_ses", {{"_int", "_ses"}, {"_ses", ""}, {"_pay", json::object()}});
    auto out = a.conn->take();
    ASSERT_EQ(out.size(), 1u);
    const std::string id = out[0]["_pay"]["_ses"];
    EXPECT_TRUE(isCompactGuid(id));
    EXPECT_EQ(out[0]["_pay"]["_pay"], json::object());

    a.frame("gm", gm(0, {{"_int", "hello"}}));
    a.frame("gm", gm(1, {{"_int", "hello"}}));
    a.conn->take();
    // Closing ends the connection but not the session: its id and last index must still be found
    // when b asks for them.
    a.session->onClose();

    auto b = connect();
    b.frame("_ses", {{"_int", "_ses"}, {"_ses", id}, {"_pay", json::object()}});
    out = b.conn->take();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]["_pay"]["_ses"], id);  // resumed
    // Messages 0 and 1 were stored, so the reply names 1 and the client can go on from 2.
    EXPECT_EQ(out[0]["_pay"]["_pay"], json({{"gm", 1}}));

    // An id the server never gave out gets a new session.
    auto c = connect();
    // This id has the right form but is unknown, so it tests the lookup and not the check of the
    // form.
    c.frame("_ses", {{"_int", "_ses"}, {"_ses", newCompactGuid()}, {"_pay", json::object()}});
    EXPECT_NE(c.conn->take().at(0)["_pay"]["_ses"], id);
}

TEST_F(StreamSessionTest, GameMessagesAreAcknowledgedEveryTimeAndAppliedOnce) {
    auto a = connect();
    a.frame("_ses", {{"_int", "_ses"}, {"_ses", ""}, {"_pay", json::object()}});
    a.conn->take();
    const std::string account = newCompactGuid();
    // The dotted key "stats.wins" is a path: the store is expected to hold it as an object "stats"
    // with "wins" inside, while the reply repeats the key as it was sent.
    const json change = {{"_int", "modifyServerData"}, {"_uid", account}, {"_idx", "rt1"},
                         {"_ent", {{"stats.wins", 2}}}, {"_pat", "h"}, {"_pay", {{"x", 1}}}};
    a.frame("gm", gm(0, change));
    auto out = a.conn->take();
    // Two frames in a fixed order: first the acknowledgement of the client's message, then the
    // reply to it.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], json({{"_cha", "gm"}, {"_pay", {{"_int", "_ack"}, {"_ack", 0}}}}));
    // The reply is a guaranteed server message of its own.
    EXPECT_EQ(out[1]["_pay"]["_idx"], 0);
    EXPECT_EQ(out[1]["_pay"]["_pay"], json({{"_int", "modifyServerData"}, {"_res", true}, {"_idx", "rt1"},
                                            {"_ent", {{"stats.wins", 2}}}, {"_pat", "h"}, {"_pay", {{"x", 1}}}}));

    a.frame("gm", gm(0, change));  // resent: acknowledged, not applied
    out = a.conn->take();
    // One frame only: the acknowledgement is repeated, but no second modifyServerData reply is
    // made.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]["_pay"]["_ack"], 0);
    EXPECT_EQ(db->stream().serverData(account), json({{"stats", {{"wins", 2}}}}));

    // Index 1 is due after 0, so 2 cannot be taken. The answer 0 tells the client where to go on
    // from.
    a.frame("gm", gm(2, change));  // a gap: not stored, the last stored index acknowledged
    out = a.conn->take();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]["_pay"]["_ack"], 0);
    EXPECT_EQ(db->stream().serverData(account), json({{"stats", {{"wins", 2}}}}));

    // Unacknowledged server messages go out again on resumption, after the
    // index the client says it holds.
    auto b = connect();
    // The first connection has not been closed here, so b resumes a session that a still has open.
    const std::string sid = a.session->sessionId();
    // A "gm" of -1 says that the client holds no server message yet, so message 0 follows the
    // session reply, which makes two frames.
    b.frame("_ses", {{"_int", "_ses"}, {"_ses", sid}, {"_pay", {{"gm", -1}}}});
    out = b.conn->take();
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[1]["_pay"]["_idx"], 0);
    // This acknowledges server message 0. Client c then claims -1 as b did, yet gets the session
    // reply alone.
    b.frame("gm", {{"_int", "_ack"}, {"_ack", 0}});
    auto c = connect();
    c.frame("_ses", {{"_int", "_ses"}, {"_ses", sid}, {"_pay", {{"gm", -1}}}});
    EXPECT_EQ(c.conn->take().size(), 1u);  // acknowledged: nothing to resend
}

TEST_F(StreamSessionTest, TimeSyncTakesTheProbeWithTheShortestRoundTrip) {
    auto a = connect();
    a.frame("_tsy", {{"_int", "_opn"}});
    // Client clock 10 s behind; round trips of 40, 4 and 20 ms.
    for (int rtt : {40, 4, 20}) {
        auto probe = a.conn->take();
        // Exactly one probe is waiting on each pass: the first was sent on "_opn", the later ones
        // each on the answer before.
        ASSERT_EQ(probe.size(), 1u);
        ASSERT_EQ(probe[0]["_pay"], json({{"_int", "_pin"}}));
        const int64_t sent = clock;
        clock += rtt;
        // The client's clock as read halfway through the round trip. For 4 ms that is sent + 2 -
        // 10,000, and the server's midpoint is sent + 2, so the offset is 10,000. The three round
        // trips are even, so halving loses nothing.
        a.frame("_tsy", {{"_int", "_pon"}, {"_pay", sent + rtt / 2 - 10'000}});
    }
    auto out = a.conn->take();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0]["_pay"]["_int"], "_cls");
    // The offset is server time minus client time, hence positive for a client that is behind.
    EXPECT_DOUBLE_EQ(out[0]["_pay"]["_pay"].get<double>(), 10'000.0);
}

TEST_F(StreamSessionTest, FeedsSendTheirDocumentThenTheDifference) {
    auto a = connect();
    auto b = connect();
    const std::string account = newCompactGuid();
    const json entries = json::array({{{"_pat", "sdata.all"}, {"_uid", account}}});
    a.frame("_fee", {{"_int", "_opn"}, {"_ent", entries}});
    b.frame("_fee", {{"_int", "_opn"}, {"_ent", entries}});
    auto ini = a.conn->take();
    ASSERT_EQ(ini.size(), 1u);
    // Nothing was ever stored for this account, and its feed still opens, with an empty document.
    EXPECT_EQ(ini[0]["_pay"], json({{"_int", "_ini"}, {"_pat", "sdata.all"}, {"_uid", account}, {"_pay", {{"doc", json::object()}}}}));
    // Drops b's first document, so that the next take() holds only the update.
    b.conn->take();

    // Another connection changes the document.
    auto c = connect();
    c.frame("_ses", {{"_int", "_ses"}, {"_ses", ""}, {"_pay", json::object()}});
    c.frame("gm", gm(0, {{"_int", "modifyServerData"}, {"_uid", account}, {"_idx", "r"}, {"_ent", {{"gold", 5}}}}));
    // Each open feed gets one update, which holds the difference from the empty document it was
    // sent before.
    hub.changed("sdata.all", account);
    for (auto* conn : {a.conn.get(), b.conn.get()}) {
        auto upd = conn->take();
        ASSERT_EQ(upd.size(), 1u);
        EXPECT_EQ(upd[0]["_pay"]["_int"], "_upd");
        EXPECT_EQ(upd[0]["_pay"]["_pay"], json({{"doc", {{"gold", 5}}}}));
    }
    // Closing names the same entries as opening did. The next change then reaches b but no longer
    // a.
    a.frame("_fee", {{"_int", "_cls"}, {"_ent", entries}});
    c.frame("gm", gm(1, {{"_int", "modifyServerData"}, {"_uid", account}, {"_idx", "s"}, {"_ent", {{"gold", 1}}}}));
    hub.changed("sdata.all", account);
    EXPECT_TRUE(a.conn->take().empty());
    EXPECT_EQ(b.conn->take().size(), 1u);
    b.session->onClose();
    // Both ways of ending a feed are counted: a closed its own with "_cls", and b's went with its
    // connection.
    EXPECT_EQ(hub.openFeeds(), 0u);
}

TEST_F(StreamSessionTest, FramesTheServerCannotUseAreDroppedAndTheConnectionGoesOn) {
    auto a = connect();
    // Raw text, because frame() can only build well-formed JSON. The cases go from broken JSON and
    // wrong types to ids and document names of the wrong form, and end with deep nesting and bytes
    // that are not UTF-8.
    const std::vector<std::string> bad = {
        "not json",
        "[1,2]",
        R"({"_pay":{"_int":"_pin"}})",
        R"({"_cha":5,"_pay":{}})",
        R"({"_cha":"_iap","_pay":{"_int":"x"}})",
        R"({"_cha":"_hbt"})",
        R"({"_cha":"_hbt","_pay":"_pin"})",
        R"({"_cha":"_ses","_pay":{"_int":"_ses","_ses":"../../etc/passwd"}})",
        R"({"_cha":"_ses","_pay":{"_int":"_ses","_ses":"x' OR 1=1 --"}})",
        R"({"_cha":"_fee","_pay":{"_int":"_opn","_ent":[{"_pat":"sdata.all","_uid":"not-a-guid"}]}})",
        R"({"_cha":"_fee","_pay":{"_int":"_opn","_ent":[{"_pat":"../secret","_uid":"versions"}]}})",
        R"({"_cha":"_fee","_pay":{"_int":"_opn","_ent":"all"}})",
        R"({"_cha":"_fri","_pay":{"_int":"accept","_uid":"1; DROP TABLE accounts"}})",
        R"({"_cha":"_tsy","_pay":{"_int":"_pon","_pay":"soon"}})",
        R"({"_cha":"gm","_pay":{"_idx":0,"_pay":{}}})",  // before the session
        std::string(100, '[') + std::string(100, ']'),
        "{\"_cha\":\"_hbt\",\"_pay\":{\"_int\":\"\xff\xfe\"}}",
    };
    // One session takes all of them in turn, so a frame that left it in a bad state would show in
    // the ping below.
    for (const auto& text : bad) {
        a.session->onText(text);
        EXPECT_TRUE(a.conn->take().empty()) << text;
    }
    a.frame("_hbt", {{"_int", "_pin"}});
    EXPECT_EQ(a.conn->take(), std::vector<json>{json({{"_cha", "_hbt"}, {"_pay", {{"_int", "_pon"}}}})});
}

TEST(FeedDiff, AppliedToTheOldDocumentGivesTheNewOne) {
    // Pairs of a document before and after: keys added, removed and changed at several depths, and
    // a number that becomes an object or the reverse.
    const std::vector<std::pair<json, json>> cases = {
        {json::object(), {{"a", 1}}},
        {{{"a", 1}}, json::object()},
        {{{"extdata", {{"g1", {{"doc", {{"funds", {{"gold", 325}}}}}}}}}}, {{"extdata", {{"g2", 1}}}}},
        {{{"extdata", {{"g1", 1}}}}, {{"extdata", json::object()}, {"b", 2}}},
        {{{"a", {{"b", 1}}}}, {{"a", 3}}},
        {{{"a", 3}}, {{"a", {{"b", 1}}}}},
        {{{"a", {{"b", {{"c", 1}, {"d", 2}}}}}}, {{"a", {{"b", {{"c", 1}}}}}}},
        {{{"min", {{"linux", 3}}}, {"current", {{"linux", 4}}}}, {{"min", {{"linux", 3}}}, {"current", {{"linux", 5}}}}},
    };
    for (const auto& [before, after] : cases) {
        json doc = before;
        applyFeedUpdate(doc, feedDiff(before, after));
        // An emptied object may vanish on the client: compare without them.
        json expected = after;
        // For {"extdata":{"g1":1}} becoming {"extdata":{},"b":2}, the updated document is compared
        // with {"b":2}.
        if (expected.contains("extdata") && expected["extdata"].empty()) expected.erase("extdata");
        EXPECT_EQ(doc, expected) << before << " -> " << after;
    }
    // Equal documents give an empty object, not null.
    EXPECT_EQ(feedDiff({{"a", 1}}, {{"a", 1}}), json::object());
}

} // namespace
