/*
 * Runs the client's channels over a WebSocket against a StreamServer and checks the JSON frames
 * and the state on the client's side. A frame names its channel in "_cha" and carries its content
 * in "_pay". A test creates the server, then the protocol on its url, adds channels or opens
 * feeds, and calls resolve() to start the session. From there it waits with pumpUntil for
 * something it can observe, such as a frame at the server or a changed value, before it compares.
 */
#include "NetFixture.h"
#include "StreamServer.h"

#include "net/Channels.h"
#include "net/DravoProtocol.h"
#include "net/FeedChannel.h"
#include "net/GameMessages.h"
#include "net/ServerData.h"

using Pellix::DravoProtocol;
using Pellix::Document;
using Pellix::FeedChannel;
using Pellix::FeedDef;
using Pellix::FeedUpdateEvent;
using nlohmann::json;

namespace {

class Channels : public NetFixture {
protected:
    // The protocol owns the socket but is not started here, so a test can add channels, queue
    // messages or open feeds before the session exists.
    void make(StreamServer& server) {
        proto = std::make_unique<DravoProtocol>(std::make_unique<Pellix::WebSocket>(server.url()));
    }
    void resolve() {
        proto->start();
        pumpUntil("the session", [&] { return proto->channel<Pellix::SessionChannel>().isResolved(); });
    }
    // The frames the server received on `channel`, as JSON.
    std::vector<json> on(StreamServer& server, const std::string& channel, int conn = 0) {
        // Goes through everything received on the connection at each call and keeps the order, so
        // index 1 is the second frame on that channel, whatever other channels sent in between.
        std::vector<json> out;
        for (const auto& f : server.received(conn)) {
            json j = parse(f);
            if (j["_cha"] == channel) out.push_back(j);
        }
        return out;
    }
    // Waits until the client has sent `n` frames on `channel`.
    void waitFor(StreamServer& server, const std::string& channel, std::size_t n, int conn = 0) {
        // Satisfied by more than `n` frames too. Where the exact number matters, the tests run
        // another frame() and then check the size.
        pumpUntil("frames from the client", [&] { return on(server, channel, conn).size() >= n; });
    }
    // A member of the fixture, so it is destroyed after the test body's locals: the server, and
    // the vectors that callbacks fill.
    std::unique_ptr<DravoProtocol> proto;
};

TEST_F(Channels, TimeProbesAreAnsweredInMillisecondsAndTheOffsetKept) {
    StreamServer server;
    make(server);
    resolve();
    auto& tsy = proto->channel<Pellix::TimeSyncChannel>();
    server.send(R"({"_cha":"_tsy","_pay":{"_int":"_pin"}})");
    waitFor(server, "_tsy", 2);  // the "_opn" of the resolution, then the answer
    const json answer = on(server, "_tsy")[1]["_pay"];
    EXPECT_EQ(answer["_int"], "_pon");
    ASSERT_TRUE(answer["_pay"].is_number_integer());
    // The answer carries the wall clock, which is in seconds, as whole milliseconds. The tolerance
    // of 5000 is five seconds.
    EXPECT_NEAR(answer["_pay"].get<double>(), _clock.wallClock() * 1000.0, 5000.0);

    // An offset that is no number comes first and must leave no trace: the first value other than
    // zero has to be the -42.5 sent after it.
    server.send(R"({"_cha":"_tsy","_pay":{"_int":"_cls","_pay":"soon"}})");
    server.send(R"({"_cha":"_tsy","_pay":{"_int":"_cls","_pay":-42.5}})");
    pumpUntil("the offset", [&] { return tsy.offset() != 0; });
    EXPECT_EQ(tsy.offset(), -42.5);
}

TEST_F(Channels, GuaranteedMessagesWaitForTheSessionAndAreResentUntilAcknowledged) {
    // The server's session reply says that 1 is the last message it has on "gm".
    StreamServer server({.sessionPay = R"({"gm":1})"});
    make(server);
    auto& gm = proto->addChannel(std::make_unique<Pellix::GameMessages>());
    // Sent before the session is resolved: the messages take the indexes 0, 1 and 2 at once and
    // are held back.
    for (int i = 0; i < 3; ++i) gm.send(Document{{"_int", "step"}, {"n", i}});
    EXPECT_EQ(gm.messages().next, 3);
    resolve();
    // The server had 0 and 1: only 2 goes out.
    waitFor(server, "gm", 1);
    // Gives a message that should not go out the time to appear before the frames are counted.
    frame();
    auto sent = on(server, "gm");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["_pay"]["_idx"], 2);
    EXPECT_EQ(sent[0]["_pay"]["_pay"]["n"], 2);
    // Messages 0 and 1 were released by the session reply; 2 stays until it is acknowledged.
    EXPECT_EQ(gm.messages().msgs.size(), 1u);

    // Sent while resolved: goes at once; the server's ack releases it.
    gm.send(Document{{"_int", "step"}, {"n", 3}});
    waitFor(server, "gm", 2);
    // An ack covers all messages up to its index: 3 releases both 2 and 3, and `last` becomes 4,
    // one past it. The ack after it holds text instead of a number, and `last` is still expected
    // to be 4.
    server.send(R"({"_cha":"gm","_pay":{"_int":"_ack","_ack":3}})");
    server.send(R"({"_cha":"gm","_pay":{"_int":"_ack","_ack":"x"}})");
    pumpUntil("the ack", [&] { return gm.messages().msgs.empty(); });
    EXPECT_EQ(gm.messages().last, 4);

    // Server messages: each arrival is delivered and acknowledged, repeats too.
    std::vector<std::string> got;
    gm.appMessageEvent.on(Pellix::EventBus<Pellix::DravoMsg>::Cb(
        [&](const Pellix::DravoMsg& m) { got.push_back(m.intent); }));
    // The same index twice, as when a server resends a message whose ack it did not get.
    for (int i = 0; i < 2; ++i) server.send(R"({"_cha":"gm","_pay":{"_idx":7,"_pay":{"_int":"gift"}}})");
    // Two messages sent earlier plus one ack for each arrival make four frames.
    waitFor(server, "gm", 4);
    EXPECT_EQ(got, (std::vector<std::string>{"gift", "gift"}));
    EXPECT_EQ(on(server, "gm")[3]["_pay"], json::parse(R"({"_int":"_ack","_ack":7})"));
    // The last index received is what the client reports when it asks for a session, under the
    // channel's name, so that the server can skip what has arrived. It mirrors the "gm" entry in
    // the server's own reply.
    EXPECT_EQ(gm.resumeData(), Pellix::Value(7));
    EXPECT_EQ(parse(Pellix::Convert::jsonEncode(proto->onSessionRequest())), json::parse(R"({"gm":7})"));
}

TEST_F(Channels, FeedsOpenOncePerFeedAndReopenAtEachResolution) {
    StreamServer server;
    make(server);
    auto& feeds = proto->channel<FeedChannel>();
    std::vector<std::string> a, b;
    // The first two definitions name the same feed, by path and uid, with a callback each. The
    // server is to see one entry for them, while both callbacks get the events.
    const FeedDef fa{"sdata.all", "u1", FeedDef::UpdateCallback([&](const FeedUpdateEvent& e) { a.push_back(e.intent); })};
    const FeedDef fb{"sdata.all", "u1", FeedDef::UpdateCallback([&](const FeedUpdateEvent& e) { b.push_back(e.intent); })};
    const FeedDef other{"gdata.doc", "versions", FeedDef::UpdateCallback([](const FeedUpdateEvent&) {})};
    // Opened before the session exists; the request goes out in one frame when it is resolved.
    feeds.openFeeds({fa, fb, other});
    resolve();
    waitFor(server, "_fee", 1);
    frame();
    auto fee = on(server, "_fee");
    ASSERT_EQ(fee.size(), 1u);
    EXPECT_EQ(fee[0]["_pay"], json::parse(R"({"_int":"_opn","_ent":[{"_pat":"sdata.all","_uid":"u1"},{"_pat":"gdata.doc","_uid":"versions"}]})"));

    server.send(R"({"_cha":"_fee","_pay":{"_int":"_upd","_pat":"sdata.all","_uid":"u1","_pay":{"doc":{"x":1}}}})");
    server.send(R"({"_cha":"_fee","_pay":{"_int":"_ini","_pat":"sdata.all","_uid":"u1","_pay":{"doc":{"funds":{"gold":5}},"ctx":7}}})");
    // Deletes one key, names another that is not there and adds "level", all in one update. The
    // unknown key must not stop the rest.
    server.send(R"({"_cha":"_fee","_pay":{"_int":"_upd","_pat":"sdata.all","_uid":"u1","_pay":{"del":["funds.gold","nope.x"],"doc":{"level":3}}}})");
    // The server sent three events, but the one before "_ini" is not delivered, so two are
    // complete.
    pumpUntil("both updates", [&] { return b.size() == 2; });
    EXPECT_EQ(a, (std::vector<std::string>{"_ini", "_upd"}));  // the update before any content is ignored
    ASSERT_NE(feeds.latest(fa), nullptr);
    EXPECT_EQ(feeds.latest(fa)->toJson(), R"({"level":3})");  // "funds" went with its last key

    // The second definition still uses the feed, so closing the first sends nothing; the extra
    // frame would bring a wrong request to light.
    feeds.closeFeeds({fa});
    frame();
    EXPECT_EQ(on(server, "_fee").size(), 1u);
    // Now the last user goes. Closing it twice in one call still gives one "_cls" with one entry.
    feeds.closeFeeds({fb, fb});
    waitFor(server, "_fee", 2);
    EXPECT_EQ(on(server, "_fee")[1]["_pay"], json::parse(R"({"_int":"_cls","_ent":[{"_pat":"sdata.all","_uid":"u1"}]})"));
    EXPECT_NE(feeds.latest(fa), nullptr);  // the cache outlives the feed

    // A new connection opens what is still open.
    server.close(1001);
    // 1001 is the WebSocket code for "going away". The client has to connect again by itself, and
    // connections count from 0, so its new frames are under 1.
    pumpUntil("the second connection's feeds", [&] { return server.connections() == 2 && !on(server, "_fee", 1).empty(); });
    EXPECT_EQ(on(server, "_fee", 1)[0]["_pay"], json::parse(R"({"_int":"_opn","_ent":[{"_pat":"gdata.doc","_uid":"versions"}]})"));
}

TEST(FeedKeys, DeletionRemovesEmptiedAncestors) {
    // A key is a path with dots, but a member whose own name contains the dot goes first: in the
    // fourth case "a.b" is removed and "b" inside "a" stays. Parents go only when they become
    // empty, so {"a":{"b":1,"c":2}} keeps "a". A path that leads nowhere changes nothing.
    struct Case {
        const char* doc;
        const char* key;
        const char* after;
    } cases[] = {
        {R"({"a":{"b":1}})", "a.b", "{}"},
        {R"({"a":{"b":1,"c":2}})", "a.b", R"({"a":{"c":2}})"},
        {R"({"a":{"b":{"c":1}},"d":0})", "a.b.c", R"({"d":0})"},
        {R"({"a.b":1,"a":{"b":2}})", "a.b", R"({"a":{"b":2}})"},
        {R"({"a":1})", "x.y", R"({"a":1})"},
        {R"({"a":1})", "a.y", R"({"a":1})"},
    };
    for (const Case& c : cases) {
        Pellix::Dict d(c.doc);
        // Works on the document in place, without a connection or an open feed.
        FeedChannel::_delKeyFromCache(c.key, d.doc());
        EXPECT_EQ(d.toJson(), c.after) << c.doc << " - " << c.key;
    }
}

TEST_F(Channels, ServerDataWatchesKeysAndCountsPendingChanges) {
    StreamServer server;
    make(server);
    Pellix::EventBus<std::string> ready;
    int readyCount = 0;
    ready.on(Pellix::EventBus<std::string>::Cb([&](const std::string&) { ++readyCount; }));
    // The account id from the callback becomes the uid of the "sdata.all" feed, as the first
    // "_ent" entry below shows.
    Pellix::ServerData sd(*proto, [] { return std::string("acc"); }, &ready);
    struct Confirmed : Pellix::ServerDataHandler {
        // Records both documents of each confirmation as JSON, joined, so one comparison checks
        // the changes and the extra payload.
        std::vector<std::string> seen;
        void onResponse(const Document& changes, const Document& extra) override {
            seen.push_back(Pellix::Convert::jsonEncode(changes) + Pellix::Convert::jsonEncode(extra));
        }
    };
    auto handler = std::make_shared<Confirmed>();
    // The handler is registered as "h", the name that the round trip below passes and that the
    // reply repeats in "_pat".
    auto& gm = proto->addChannel(std::make_unique<Pellix::GameMessages>(
        Pellix::GameMessages::Handlers{{"h", handler}}, Pellix::GameMessages::Callbacks{}, &sd));
    // Comes before resolve(), so the feeds are in the first "_opn" request.
    sd.resetFeeds();
    resolve();
    waitFor(server, "_fee", 1);
    EXPECT_EQ(on(server, "_fee")[0]["_pay"]["_ent"][0], json::parse(R"({"_pat":"sdata.all","_uid":"acc"})"));
    EXPECT_FALSE(sd.isReady());

    std::vector<std::string> order;
    sd.onChangeStart.on(Pellix::EventBus<Pellix::Object>::Cb([&](const Pellix::Object&) { order.push_back("start"); }));
    // Each watcher logs its own name and the key that changed. `w` is captured by value because
    // the loop variable changes; `order` is shared by all of them.
    for (const char* w : {"gold", "gold.", "funds", "funds.", "funds.gems"})
        sd.onFieldChanged(w).on(Pellix::EventBus<std::string>::Cb([&order, w](const std::string& k) {
            order.push_back(std::string(w) + "<-" + k);
        }));
    server.send(R"({"_cha":"_fee","_pay":{"_int":"_ini","_pat":"sdata.all","_uid":"acc","_pay":{"doc":{"gold":100,"funds":{"gems":2}}}}})");
    // The first content makes the data ready but counts as no change: no watcher is called.
    pumpUntil("ready", [&] { return sd.isReady(); });
    EXPECT_EQ(readyCount, 1);
    EXPECT_TRUE(order.empty());
    server.send(R"({"_cha":"_fee","_pay":{"_int":"_upd","_pat":"sdata.all","_uid":"acc","_pay":{"doc":{"gold":120}}}})");
    pumpUntil("the update", [&] { return !order.empty(); });
    // The start event comes before the field's own. "gold." stays silent, since a name with a
    // closing dot hears only of keys below it.
    EXPECT_EQ(order, (std::vector<std::string>{"start", "gold<-gold"}));
    EXPECT_EQ(sd.currentValueOnServer("gold"), 120);
    // An update is merged into the cache, so a value it does not mention is still there.
    EXPECT_EQ(sd.currentValueOnServer("funds.gems"), 2);

    // A round trip: predicted at once, settled by the server's reply.
    order.clear();
    // The number is a difference, not a new value: 2 on the server plus 10 pending gives 12 before
    // anything is answered.
    sd.modifyServerDataRoundTrip({{"funds.gems", 10.0}}, "h", Document{{"why", "test"}});
    EXPECT_EQ(sd.currentValueWithPendingChanges("funds.gems"), 12);
    // The exact key is told first, then its parent, both as "funds" and as "funds.". The local
    // prediction raises no start event.
    EXPECT_EQ(order, (std::vector<std::string>{"funds.gems<-funds.gems", "funds<-funds.gems", "funds.<-funds.gems"}));
    waitFor(server, "gm", 1);
    const json sent = on(server, "gm")[0]["_pay"]["_pay"];
    EXPECT_EQ(sent["_int"], "modifyServerData");
    EXPECT_EQ(sent["_uid"], "acc");
    EXPECT_EQ(sent["_ent"], json::parse(R"({"funds.gems":10.0})"));
    // The outer "_idx" counts messages on the channel. The inner one is copied from the request
    // along with "_ent", so the reply can be matched to its round trip.
    json reply = {{"_cha", "gm"},
                  {"_pay", {{"_idx", 0}, {"_pay", {{"_int", "modifyServerData"}, {"_res", true}, {"_idx", sent["_idx"]},
                                                   {"_ent", sent["_ent"]}, {"_pat", "h"}, {"_pay", {{"ok", 1}}}}}}}};
    server.send(reply.dump());
    pumpUntil("the confirmation", [&] { return !handler->seen.empty(); });
    // The confirmation takes the pending 10 away, which leaves the server's 2. A new total would
    // have to come through the feed, and this server sends none.
    EXPECT_EQ(sd.currentValueWithPendingChanges("funds.gems"), 2);
    EXPECT_EQ(handler->seen[0], R"({"funds.gems":10.0}{"ok":1})");
    // The reply's outer index, 0, is the last message received.
    EXPECT_EQ(gm.lastRecvd(), 0);
}

} // namespace
