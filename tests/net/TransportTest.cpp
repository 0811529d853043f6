/*
 * Drives WebSocket and QueuedWebSocket against a local StreamServer, or against a bare listening
 * socket that stays silent. The fixture's connect() registers two callbacks that append to shared
 * vectors, one for messages and one for the results of connection attempts. What the server sends
 * is queued inside the socket and reaches those callbacks only while frames run, so a test stages
 * an event, pumps frames and then reads the vectors. A message entry without a value stands for
 * the end of the stream.
 */
#include "NetFixture.h"
#include "StreamServer.h"
#include "TestServer.h"  // makeSelfSignedCert

#include "net/QueuedWebSocket.h"
#include "net/WebSocket.h"
#include "tests/support/TempDir.h"

#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <optional>
#include <stdexcept>

using Pellix::QueuedWebSocket;
using Pellix::WebSocket;

namespace {

class Transport : public NetFixture {
protected:
    // Connects `ws`, recording what its callbacks receive.
    void connect(WebSocket& ws, double timeout = 5.0) {
        // Both callbacks capture the fixture, so a socket has to be gone before the fixture is.
        // The tests keep theirs as locals, which ensures that.
        ws.connect([this](const std::optional<std::string>& m) { got.push_back(m); },
                   [this](bool ok) { outcomes.push_back(ok); }, timeout);
    }
    // Nothing here is cleared by connect(), so a test that connects repeatedly must clear the
    // vectors itself or count on from the earlier entries.
    std::vector<std::optional<std::string>> got;
    // Gets true for an attempt that opened and false for one that failed.
    std::vector<bool> outcomes;
};

TEST(TransportUrl, HttpBecomesWsAndOtherSchemesAreRefused) {
    EXPECT_EQ(WebSocket("https://game.example/stream").url(), "wss://game.example/stream");
    EXPECT_EQ(WebSocket("http://127.0.0.1:8080/stream").url(), "ws://127.0.0.1:8080/stream");
    EXPECT_EQ(WebSocket("ws://h/stream").url(), "ws://h/stream");
    // Two sockets with the same URL still differ in id, so the id cannot be derived from the URL
    // alone.
    EXPECT_NE(WebSocket("ws://h").id(), WebSocket("ws://h").id());
    try {
        // This class throws from its constructor for a refused scheme, while WebSocket reports the
        // same condition through the outcome callback, as a later test shows.
        QueuedWebSocket q("ftp://h/stream", 5);
        FAIL() << "accepted ftp";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Unsupported protocol: ftp");
    }
}

TEST_F(Transport, MessagesArriveOnePerFrameInOrderAndTheEndOnce) {
    // The exact counts below hold only if the stream carries nothing but what this test sends.
    StreamServer server({.answerSession = false});
    WebSocket ws(server.url());
    connect(ws);
    pumpUntil("the open", [&] { return !outcomes.empty(); });
    ASSERT_EQ(outcomes, std::vector<bool>{true});
    ASSERT_TRUE(ws.connected());

    for (const char* m : {"one", "two", "three"}) server.send(m);
    // The I/O thread fills the queue on its own; only frames hand messages over.
    engine::testing::waitUntil("three queued", [&] { return ws.queued() == 3; });
    // Read before the first frame, so it must be 0 although three messages are already queued.
    const std::size_t before = got.size();
    for (int i = 0; i < 3; ++i) frame();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(before, 0u);
    EXPECT_EQ(got[0], "one");
    EXPECT_EQ(got[1], "two");
    EXPECT_EQ(got[2], "three");

    ws.send("to the server");
    pumpUntil("the server reads it", [&] { return server.received(0).size() == 1; });
    EXPECT_EQ(server.received(0)[0], "to the server");

    ws.close();
    EXPECT_FALSE(ws.connected());
    // The socket counts as disconnected right after close(), but the end is handed over by a
    // frame. The second frame shows it is not repeated: got grows from 3 to 4 and stays there.
    frame();
    frame();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_FALSE(got[3].has_value());
    ws.send("after the close");  // no socket: nothing happens
    frame();
    EXPECT_EQ(got.size(), 4u);
}

TEST_F(Transport, AnOpenThatNeverComesFailsAfterTheTimeOut) {
    // A socket that listens but never answers the upgrade.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed port lets the kernel choose a free one, and getsockname reads it back for the
    // URL.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    // The kernel completes TCP connections from the backlog without an accept call, so the attempt
    // gets as far as the upgrade and waits there.
    ASSERT_EQ(::listen(fd, 4), 0);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    WebSocket ws("ws://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/stream");
    connect(ws);
    const double start = _clock.wallClock();
    double failedAt = 0;
    // The limit of 6 lies past the 5.0 default of connect(), so the loop ends even if no outcome
    // comes, and the assertion after it then fails.
    while (outcomes.empty() && _clock.wallClock() - start < 6) {
        frame(0.01);
        if (!outcomes.empty()) failedAt = _clock.wallClock() - start;
    }
    ::close(fd);
    ASSERT_EQ(outcomes, std::vector<bool>{false});
    // A failure at exactly 5.0 would be too early, and the upper bound allows 0.11 beyond it for
    // the small frame steps.
    EXPECT_GT(failedAt, 5.0);
    EXPECT_LE(failedAt, 5.11);
    EXPECT_TRUE(got.empty());
}

TEST_F(Transport, AUrlNoSocketCanUseFailsTheAttemptInsteadOfThrowing) {
    // Construction must succeed here, since the bad scheme is reported only once an attempt is
    // made.
    WebSocket ws("offline://none/stream");
    connect(ws);
    for (int i = 0; i < 3 && outcomes.empty(); ++i) frame(0.1);
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    EXPECT_TRUE(logged("Unsupported protocol: offline"));
}

TEST_F(Transport, ASendBeforeTheOpenEndsTheAttempt) {
    StreamServer server;
    WebSocket ws(server.url());
    connect(ws);
    ws.send("too early");
    pumpUntil("the outcome", [&] { return !outcomes.empty(); });
    EXPECT_EQ(outcomes, std::vector<bool>{false});
    // An attempt that never opened leaves no end entry, only the false outcome.
    EXPECT_TRUE(got.empty());
    // The same object connects again, keeping its id.
    const std::string id = ws.id();
    connect(ws);
    // The outcomes are not cleared between attempts, so the second result is at index 1.
    pumpUntil("the second outcome", [&] { return outcomes.size() == 2; });
    EXPECT_TRUE(outcomes[1]);
    EXPECT_EQ(ws.id(), id);
}

TEST_F(Transport, ServerEndingsReachTheProtocolAsTheEnd) {
    struct Case {
        const char* what;
        std::function<void(StreamServer&)> stage;
        const char* logPart;
        // Zero means the case has no close code to check.
        int closeCode;
    } cases[] = {
        {"a close frame", [](StreamServer& s) { s.close(1001); }, "closed by the server (code 1001", 1001},
        // A text frame announcing 1000 bytes, 10 of them sent, then the socket shut.
        {"a cut mid-message", [](StreamServer& s) { s.sendRaw(std::string("\x81\x7e\x03\xe8", 4) + "0123456789", true); },
         "connection ended", 0},
        {"a frame over the size limit",
         [](StreamServer& s) { s.send(std::string(10u << 20, 'x')); }, "a message larger than", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StreamServer server({.answerSession = false});
        WebSocket ws(server.url());
        // The vectors outlive each case, and a leftover entry would satisfy the waits below at
        // once.
        got.clear();
        outcomes.clear();
        connect(ws);
        pumpUntil("the open", [&] { return !outcomes.empty(); });
        ASSERT_TRUE(outcomes[0]);
        c.stage(server);
        pumpUntil("the end", [&] { return !got.empty(); });
        // Exactly one entry, and it has no value: neither the cut message nor the oversized one is
        // handed over in part.
        ASSERT_EQ(got.size(), 1u);
        EXPECT_FALSE(got[0].has_value());
        EXPECT_TRUE(logged(c.logPart)) << c.logPart;
        if (c.closeCode) {
            EXPECT_EQ(ws.closeCode(), c.closeCode);
        }
    }
}

TEST_F(Transport, WssChecksTheCertificateAndItsHostName) {
    engine::testing::TempDir dir("wss");
    struct Case {
        const char* san;
        bool opens;
    } cases[] = {{"IP:127.0.0.1", true}, {"DNS:elsewhere.test", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.san);
        auto [cert, key] = makeSelfSignedCert(c.san);
        // A self-signed certificate can serve as its own CA, so both cases present a trusted
        // certificate and differ in the name it carries.
        QueuedWebSocket::setCaFile(dir.write("ca.pem", cert).string());
        StreamServer server({.certPem = cert, .keyPem = key, .answerSession = false});
        WebSocket ws(server.url());
        outcomes.clear();
        connect(ws);
        pumpUntil("the outcome", [&] { return !outcomes.empty(); });
        EXPECT_EQ(outcomes[0], c.opens);
        if (c.opens) {
            server.send("secret");
            pumpUntil("a message", [&] { return !got.empty(); });
            EXPECT_EQ(got.back(), "secret");
        } else {
            // A false outcome alone could have other causes, so the log text ties the refusal to
            // verification.
            EXPECT_TRUE(logged("certificate verify failed")) << "refused for another reason";
        }
    }
    // Not trusted at all (the system's CAs do not know it): refused.
    auto [cert, key] = makeSelfSignedCert();
    // The CA file is static state, so the file from the last pass would otherwise still be in
    // force here.
    QueuedWebSocket::setCaFile("");
    StreamServer server({.certPem = cert, .keyPem = key});
    WebSocket ws(server.url());
    outcomes.clear();
    connect(ws);
    pumpUntil("the outcome", [&] { return !outcomes.empty(); });
    EXPECT_FALSE(outcomes[0]);
}

} // namespace
