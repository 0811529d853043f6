/*
 * Drives DravoProtocol over loopback sockets to a StreamServer, while its timers run on the
 * fixture's manual clock. Two kinds of time are therefore mixed: advance() moves the clock in
 * frames without sleeping, for timeouts, and pumpUntil() adds real sleep, for what has to cross
 * the network. Connection events are recorded in fixture fields, which the tests compare with the
 * frames the server saw. The last two tests exercise the message buffer and the intent map alone,
 * without a server.
 */
#include "NetFixture.h"
#include "StreamServer.h"

#include "net/Channels.h"
#include "net/DravoProtocol.h"
#include "net/GameMessages.h"
#include "net/MessageBuffer.h"
#include "core/Convert.h"

using Pellix::DravoProtocol;
using Pellix::WebSocket;
using nlohmann::json;

namespace {

class Protocol : public NetFixture {
protected:
    // Listeners are attached before anyone calls start(), so the first connection is recorded too.
    // Calling it again replaces the previous protocol.
    void make(StreamServer& server) {
        proto = std::make_unique<DravoProtocol>(std::make_unique<WebSocket>(server.url()));
        proto->connectedEvent.on(Pellix::EventBus<DravoProtocol*>::Cb(this, &Protocol::onConnected));
        proto->disconnectedEvent.on(Pellix::EventBus<DravoProtocol*>::Cb(this, &Protocol::onDisconnected));
    }
    void onConnected(DravoProtocol* const& p) {
        ids.push_back(p->connectionid());
        // Manual clock time of the latest connection, from which the silence test measures its
        // timeout.
        connectedAt = _clock.wallClock();
    }
    void onDisconnected(DravoProtocol* const&) { ++disconnects; }
    Pellix::SessionChannel& session() { return proto->channel<Pellix::SessionChannel>(); }
    // Starts and waits for the first session.
    void startResolved(StreamServer& server) {
        make(server);
        proto->start();
        pumpUntil("the session", [&] { return session().isResolved(); });
    }

    // Destroyed before the NetFixture destructor runs, so the frame bus is still set while the
    // protocol shuts down.
    std::unique_ptr<DravoProtocol> proto;
    std::vector<std::string> ids;
    int disconnects = 0;
    double connectedAt = 0;
};

TEST_F(Protocol, OpensWithAPingAndASessionRequestAndResumesAfterAReconnect) {
    StreamServer server;
    startResolved(server);
    auto first = server.received(0);
    // An ASSERT, because the next lines index the first two frames.
    ASSERT_GE(first.size(), 2u);
    EXPECT_EQ(parse(first[0]), json::parse(R"({"_cha":"_hbt","_pay":{"_int":"_pin"}})"));
    EXPECT_EQ(parse(first[1]), json::parse(R"({"_cha":"_ses","_pay":{"_int":"_ses","_ses":"","_pay":{}}})"));
    // Parsed JSON compares equal whatever the key order or spacing, so the raw text is checked as
    // well.
    EXPECT_EQ(first[1], R"({"_cha":"_ses","_pay":{"_int":"_ses","_ses":"","_pay":{}}})");  // "_cha" first, compact
    EXPECT_EQ(session().sessionid(), "S1");
    EXPECT_FALSE(session().isResumed());
    EXPECT_TRUE(proto->connected());
    // Every resolution starts the time sync.
    pumpUntil("time sync opened", [&] { return server.received(0).size() >= 3; });
    EXPECT_EQ(parse(server.received(0)[2]), json::parse(R"({"_cha":"_tsy","_pay":{"_int":"_opn"}})"));

    // The server goes away; a new connection (new id) resumes the session.
    int resolutions = 0;
    // Subscribed after the first session was resolved, so the count starts with the resumed one.
    session().sessionResolvedEvent.on(
        Pellix::EventBus<Pellix::SessionChannel*>::Cb([&](Pellix::SessionChannel* const&) { ++resolutions; }));
    // 1001 is the WebSocket close code for "going away".
    server.close(1001);
    pumpUntil("a second session", [&] { return resolutions == 1; });
    EXPECT_EQ(disconnects, 1);
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_NE(ids[0], ids[1]);
    // Frame 1 of the second connection is its session request, after the opening ping. It now
    // carries "S1" where the first request had an empty id.
    EXPECT_EQ(parse(server.received(1)[1])["_pay"]["_ses"], "S1");
    EXPECT_TRUE(session().isResumed());
}

TEST_F(Protocol, SilenceIsPingedThenTheConnectionIsReplaced) {
    struct Case {
        const char* what;
        bool answersOpening;
    } cases[] = {{"a server that never answers", false}, {"a server that answers, then goes half-open", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StreamServer server({.answerSession = c.answersOpening, .answerPings = c.answersOpening});
        make(server);
        // Both cases share the fixture, so the records of the previous round are reset.
        ids.clear();
        disconnects = 0;
        proto->start();
        if (c.answersOpening) {
            pumpUntil("the session", [&] { return session().isResolved(); });
            server.freeze();
        } else {
            // Waits for the ping and the session request, so the counts taken below include both.
            pumpUntil("the opening frames reach the server", [&] { return server.received(0).size() >= 2; });
        }
        const std::size_t sent = server.received(0).size();
        auto pings = [&] {
            int n = 0;
            for (const auto& f : server.received(0)) n += f.find("\"_pin\"") != std::string::npos;
            return n;
        };
        const int pingsBefore = pings();
        // Silence counts from the open (no answer) or from the session reply.
        advance(c.answersOpening ? 4.9 : connectedAt + 4.9 - _clock.wallClock());
        // Both cases stand at about 4.9 s of silence. With no answers, the clock has already moved
        // since the open: had pumping used 0.03 s, the advance would be 4.87 s.
        EXPECT_EQ(disconnects, 0);
        if (c.answersOpening) {
            // 5 s after the last frame: one more ping (the server does not read it any more,
            // so count what the client sent through its own log of frames).
            advance(0.2);
            EXPECT_EQ(disconnects, 0);
            // Now 4.9 + 0.2 + 4.9 = 10.0 s of silence, but not yet 5 s past the ping sent after
            // the first 5 s.
            advance(4.9);
            EXPECT_EQ(disconnects, 0);
        }
        // Crosses the limit: about 5.1 s after the open with no answers, where the opening ping is
        // the one left unanswered, or about 10.2 s after the session reply.
        advance(0.2);
        EXPECT_EQ(disconnects, 1) << "closed 5 s after the ping";
        pumpUntil("a new connection", [&] { return ids.size() == 2; });
        EXPECT_NE(ids[0], ids[1]);
        // The frozen server does not record the second ping, so the count stays the same in both
        // cases.
        EXPECT_EQ(pings(), pingsBefore);  // frozen or not, only the opening ping reached it
        EXPECT_GE(server.received(0).size(), sent);
        // Stops the protocol and gives it two frames to finish before this round's server is
        // destroyed.
        proto->stop();
        frame();
        frame();
    }
}

TEST_F(Protocol, AQuietServerThatAnswersPingsStaysConnected) {
    StreamServer server;
    startResolved(server);
    for (int i = 0; i < 4; ++i) {
        // Both counts are taken anew each round, so an earlier ping or answer cannot satisfy the
        // wait.
        const std::size_t n = server.received(0).size();
        const std::size_t answers = proto->receivedFrames();
        // Just past the 5 s limit, so a ping is due while nearly 5 s remain for the answer. Four
        // rounds make 20.4 s, twice what a silent server is allowed.
        advance(5.1);
        pumpUntil("a ping and its answer", [&] {
            return server.received(0).size() > n && proto->receivedFrames() > answers;
        });
    }
    EXPECT_EQ(disconnects, 0);
    EXPECT_EQ(ids.size(), 1u);
}

TEST_F(Protocol, FramesThatCannotBeRoutedAreDroppedAndTheConnectionGoesOn) {
    StreamServer server;
    startResolved(server);
    // In turn: not JSON, not an object, a channel the protocol does not have, no "_pay", and no
    // "_cha".
    for (const char* bad : {"not json", R"(["_hbt"])", R"({"_cha":"_iap","_pay":{"_int":"x"}})",
                            R"({"_cha":"_hbt"})", R"({"_pay":{"_int":"_pin"}})"})
        server.send(bad);
    // Frames arrive in order, so the pong shows that the five before it have been dealt with.
    server.send(R"({"_cha":"_hbt","_pay":{"_int":"_pin"}})");  // a server ping, after them
    pumpUntil("the pong", [&] {
        auto r = server.received(0);
        return !r.empty() && r.back() == R"({"_cha":"_hbt","_pay":{"_int":"_pon"}})";
    });
    EXPECT_EQ(proto->droppedFrames(), 5u);
    EXPECT_TRUE(logged("frame dropped"));
    EXPECT_EQ(disconnects, 0);
    EXPECT_TRUE(proto->connected());
}

TEST_F(Protocol, StopEndsTheConnectionOnceAndStaysDown) {
    StreamServer server;
    startResolved(server);
    proto->stop();
    EXPECT_FALSE(proto->isListening());
    EXPECT_FALSE(proto->connected());
    frame();
    frame();
    EXPECT_EQ(disconnects, 1);
    // Longer than both 5 s waits together, so a timer left running or a reconnect would show.
    advance(12);
    EXPECT_EQ(server.connections(), 1);
    EXPECT_EQ(ids.size(), 1u);
    // make() does not add this channel, and asking for an absent one throws.
    EXPECT_THROW(proto->channel<Pellix::GameMessages>(), std::out_of_range);
}

TEST(MessageBufferTest, AcksResendsAndPacks) {
    Pellix::MessageBuffer b;
    EXPECT_TRUE(b.isEmpty());
    EXPECT_EQ(Pellix::Convert::jsonEncode(b.pack()), R"({"l":0,"m":{},"n":0})");
    // The frames are numbered from 0, so five saves give 0 to 4 and leave `next` at 5.
    for (int i = 0; i < 5; ++i) b.save("frame " + std::to_string(i));
    // An ack covers everything up to its number: ack(3) leaves frame 4 and moves `last` to 4. The
    // late ack(2) must change nothing.
    b.ack(3);
    b.ack(2);
    std::vector<std::string> sent;
    b.resend([&](const std::string& f) { sent.push_back(f); });
    EXPECT_EQ(sent, std::vector<std::string>{"frame 4"});
    // Resending does not remove a frame; it stays until acknowledged.
    EXPECT_FALSE(b.isEmpty());

    Pellix::MessageBuffer back;
    back.unpack(b.pack());
    EXPECT_EQ(back.last, 4);
    EXPECT_EQ(back.next, 5);
    EXPECT_EQ(back.msgs, b.msgs);
}

TEST(MsgMapTest, UnknownIntentsGoToTheUnhandledCallbackIfAny) {
    std::vector<std::string> seen;
    Pellix::DravoMsg e(Pellix::Document{{"_int", "other"}}, nullptr);
    // Without a fallback, an intent missing from the table is ignored.
    Pellix::DravoMsgMap none({{"a", [&](const Pellix::DravoMsg&) { seen.push_back("a"); }}});
    none.handle(e);
    EXPECT_TRUE(seen.empty());
    Pellix::DravoMsgMap some({}, [&](const Pellix::DravoMsg& m) { seen.push_back("unhandled " + m.intent); });
    some.handle(e);
    EXPECT_EQ(seen, std::vector<std::string>{"unhandled other"});
}

} // namespace
