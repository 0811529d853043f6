/*
 * Checks a web client against an in-process TestServer and against files on disk. Requests go out
 * through the fixture's client, or through fetch() inside a task, and the tests then play frames
 * until the answer is delivered. roundTrip() wraps that for the common case; tests about timing,
 * cancelling or tasks use send(), pumpUntil() and the runner directly. What the server recorded is
 * compared with what the client reported, so both ends of an exchange are covered.
 */
#include "TestServer.h"

#include "engine/net/WebClient.h"
#include "engine/storage/Storage.h"
#include "engine/tasks/TaskRunner.h"
#include "engine/time/FrameServices.h"
#include "engine/time/Time.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace engine;
namespace fs = std::filesystem;

namespace {

// GoogleTest builds a new fixture for each test, so a CA file set on `client` or a task left in
// `runner` does not carry over to the next.
class Web : public ::testing::Test {
protected:
    // Keeps a proxy configured in the environment from catching the requests to the local server.
    // The last argument overwrites an existing value.
    static void SetUpTestSuite() { ::setenv("no_proxy", "127.0.0.1", 1); }

    // Frames as the main loop runs them, until `done` or `seconds` passed on
    // the wall clock (by default the tests' wait limit).
    template <class Pred>
    bool pumpUntil(Pred done, double seconds = engine::testing::kWaitLimitSeconds) {
        // A predicate that stays false makes this simply play frames for `seconds` and return
        // false, which some tests use to give unwanted callbacks time to show up.
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            Time::beginFrame(0.001);
            // Pumped before the tasks are resumed, so an answer delivered in this frame is there
            // for a waiting task in the same frame.
            FrameServices::pumpAll();
            runner.resumeAll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Sends a request and pumps until its callback has run.
    WebResponse roundTrip(WebRequest rq) {
        std::optional<WebResponse> got;
        // The callback writes to the local `got`. The handle is declared after it and so is
        // destroyed first, which cancels a request that is still open and keeps a late answer from
        // writing to a dead variable.
        WebRequestHandle h = client.send(std::move(rq), [&](WebResponse& r) { got = std::move(r); });
        EXPECT_TRUE(pumpUntil([&] { return got.has_value(); })) << "no answer";
        // Without an answer this returns a blank response, so the caller's checks fail instead of
        // an empty optional being read.
        return got.value_or(WebResponse{});
    }

    WebClient client;
    TaskRunner runner;
};

TEST_F(Web, MethodsBodiesAndContentTypes) {
    TestServer server;
    const std::string big(2 * 1024 * 1024, 'x');  // past curl's threshold for asking for 100-continue
    // The body alone does not decide the Content-Length: an empty PUT sends one, an empty GET,
    // DELETE or PURGE does not, and a GET with a body does.
    struct Case {
        std::string method, body, contentType;
        bool expectBody;  // a Content-Length goes out
    } cases[] = {
        {"GET", "", "", false},
        {"PUT", "{}", "application/json", true},
        {"PUT", "", "", true},
        {"POST", big, "application/json", true},
        {"POST", "a=1", "", true},
        {"DELETE", "", "", false},
        {"PATCH", "p", "text/plain", true},
        {"PURGE", "", "", false},
        {"HEAD", "", "", false},
        {"GET", "query body", "text/plain", true},
    };
    for (const Case& c : cases) {
        WebRequest rq;
        rq.url = server.url("/echo");
        rq.method = c.method;
        rq.body = c.body;
        rq.contentType = c.contentType;
        WebResponse r = roundTrip(rq);
        std::string what = c.method + " body=" + std::to_string(c.body.size()) + " type=" + c.contentType;
        EXPECT_TRUE(r.ok()) << what << ": " << r.error;
        EXPECT_EQ(r.status, 200) << what;
        EXPECT_EQ(r.method, c.method);
        EXPECT_EQ(r.body, c.body) << what;
        // Looked up in two spellings, neither of them the server's "X-Method", to show that case
        // does not matter.
        ASSERT_NE(r.header("x-method"), nullptr) << what;
        EXPECT_EQ(*r.header("X-METHOD"), c.method);

        // The last entry belongs to this case: requests go one at a time, and the server records
        // each before answering.
        SeenRequest seen = server.requests().back();
        EXPECT_EQ(seen.method, c.method);
        EXPECT_EQ(seen.body, c.body) << what;
        // The server sends no interim 100 answer, so a client asking for one would sit waiting
        // before sending its body.
        EXPECT_FALSE(seen.hasHeader("Expect")) << what;
        EXPECT_EQ(seen.hasHeader("Content-Length"), c.expectBody) << what;
        // Checked in both directions: the POST of "a=1" names no type, and curl's default form
        // type must not be filled in for it.
        EXPECT_EQ(seen.hasHeader("Content-Type"), !c.contentType.empty()) << what;
        if (!c.contentType.empty()) {
            EXPECT_EQ(seen.header("Content-Type"), c.contentType);
        }
    }
}

TEST_F(Web, ExtraHeadersGoOut) {
    TestServer server;
    WebRequest rq = WebRequest::get(server.url("/echo"));
    // The empty value is a case of its own, as curl takes "Name:" with nothing after it as a
    // request to leave the header out.
    rq.headers = {{"X-Account", "abc"}, {"X-Empty", ""}};
    ASSERT_TRUE(roundTrip(rq).ok());
    SeenRequest seen = server.requests().back();
    EXPECT_EQ(seen.header("X-Account"), "abc");
    EXPECT_TRUE(seen.hasHeader("X-Empty"));
    EXPECT_EQ(seen.header("X-Empty"), "");
}

TEST_F(Web, HttpErrorStatusesAndRedirects) {
    TestServer server;
    WebResponse r = roundTrip(WebRequest::put(server.url("/status/404"), "{}", "application/json"));
    // An answer with an error status is an HTTP error, not a network error, and its body is still
    // delivered.
    EXPECT_TRUE(r.httpError);
    EXPECT_FALSE(r.networkError);
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.error, "HTTP/1.1 404 Not Found");
    EXPECT_EQ(r.body, "status 404");
    EXPECT_EQ(r.url, server.url("/status/404"));

    r = roundTrip(WebRequest::get(server.url("/status/500")));
    EXPECT_TRUE(r.httpError);
    EXPECT_EQ(r.status, 500);

    r = roundTrip(WebRequest::get(server.url("/redirect")));
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.status, 200);
    // X-Method comes from /echo and Location from /redirect, so together these two checks show
    // that the first answer's headers were not kept.
    EXPECT_NE(r.header("X-Method"), nullptr) << "headers are the final answer's";
    EXPECT_EQ(r.header("Location"), nullptr);
}

TEST_F(Web, TimeOutAndRefusedConnection) {
    TestServer server;
    WebRequest rq = WebRequest::put(server.url("/hang"), "{}", "application/json");
    rq.timeoutSeconds = 0.2;
    auto t0 = std::chrono::steady_clock::now();
    WebResponse r = roundTrip(rq);
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_TRUE(r.networkError);
    EXPECT_TRUE(r.timedOut);
    EXPECT_FALSE(r.error.empty());
    // Ten times the requested limit, to leave room for a slow machine while still catching a
    // timeout that is ignored.
    EXPECT_LT(took, 2.0);

    // A port nobody listens on.
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    r = roundTrip(WebRequest::get("http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + "/"));
    EXPECT_TRUE(r.networkError);
    // A refusal must be told apart from a timeout, though both are network errors.
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.status, 0);
}

TEST_F(Web, CallbacksRunOnTheMainThreadFromThePumpOnly) {
    TestServer server;
    int calls = 0;
    std::thread::id where;
    WebRequestHandle h = client.send(WebRequest::get(server.url("/echo")), [&](WebResponse&) {
        ++calls;
        where = std::this_thread::get_id();
    });
    EXPECT_TRUE(h.pending());
    // Waits without playing frames, since a frame could deliver the answer and spoil the check
    // below.
    engine::testing::waitUntil("the server to answer", [&] { return server.answered() >= 1; });
    // Gives the answer time to reach the client, so that zero calls means delivery is held back,
    // not that nothing has arrived.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(calls, 0) << "nothing is delivered between frames";
    ASSERT_TRUE(pumpUntil([&] { return calls > 0; }));
    EXPECT_EQ(where, std::this_thread::get_id());
    EXPECT_FALSE(h.pending());
    // Plays more frames after the first call to catch a second delivery.
    pumpUntil([] { return false; }, 0.05);
    EXPECT_EQ(calls, 1);
}

TEST_F(Web, CancelDropDetach) {
    TestServer server;
    int cancelled = 0, dropped = 0, detached = 0;
    WebRequestHandle a = client.send(WebRequest::get(server.url("/echo")), [&](WebResponse&) { ++cancelled; });
    a.cancel();
    EXPECT_FALSE(a.pending());
    { WebRequestHandle b = client.send(WebRequest::get(server.url("/echo")), [&](WebResponse&) { ++dropped; }); }
    client.send(WebRequest::get(server.url("/echo")), [&](WebResponse&) { ++detached; }).detach();
    // Of the three requests only the detached one still counts; cancelling and dropping take
    // effect without a frame in between.
    EXPECT_EQ(client.pending(), 1u);
    ASSERT_TRUE(pumpUntil([&] { return detached > 0; }));
    // The other two callbacks could come later than the detached one, so a few more frames run
    // before they are checked.
    pumpUntil([] { return false; }, 0.1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(dropped, 0);

    // A request in flight is cancelled with its handle, and the client can
    // be destroyed with one still open.
    {
        WebClient own;
        WebRequestHandle h = own.send(WebRequest::get(server.url("/hang")), [&](WebResponse&) { ++cancelled; });
        // Waits until the server holds the request, so that it is really in flight when the scope
        // ends. The handle then goes first, the client after it.
        ASSERT_TRUE(pumpUntil([&] { return server.hanging() >= 1; }));
    }
    EXPECT_EQ(cancelled, 0);
}

TEST_F(Web, MalformedRequestsFailWithoutGoingOut) {
    TestServer server;
    WebRequest bad = WebRequest::get(server.url("/echo"));
    // The line break in the value would start a second header line if it were written out as it
    // stands.
    bad.headers = {{"X-Evil", "a\r\nX-Injected: 1"}};
    WebRequest badMethod = WebRequest::get(server.url("/echo"));
    // Written as it stands, this would make the request line "GET /other /echo HTTP/1.1", which
    // the server would read as a request for /other.
    badMethod.method = "GET /other";
    for (const WebRequest& rq : {bad, badMethod, WebRequest::get("gopher://127.0.0.1/"), WebRequest::get("")}) {
        WebResponse r = roundTrip(rq);
        EXPECT_TRUE(r.networkError) << rq.url;
        EXPECT_FALSE(r.error.empty());
    }
    // The failures alone could also come from a refused answer; the empty list shows that no
    // request reached the server.
    EXPECT_TRUE(server.requests().empty());
}

// The URL is taken by value so the coroutine keeps its own; `out` is a reference and must outlive
// the task.
Task putTask(std::string url, std::optional<WebResponse>& out) {
    out = co_await fetch(WebRequest::put(std::move(url), "{\"a\":1}", "application/json"));
}

TEST_F(Web, AwaitableFromATask) {
    TestServer server;
    std::optional<WebResponse> got;
    runner.start(putTask(server.url("/echo"), got));
    // Starting the task only sends the request; the answer needs frames, and none has been played
    // yet.
    EXPECT_FALSE(got);
    ASSERT_TRUE(pumpUntil([&] { return got.has_value(); }));
    EXPECT_TRUE(got->ok());
    EXPECT_EQ(got->body, "{\"a\":1}");
    EXPECT_EQ(server.requests().back().header("Content-Type"), "application/json");

    // Stopping the task cancels its request.
    std::optional<WebResponse> never;
    TaskHandle h = runner.start(putTask(server.url("/hang"), never));
    ASSERT_TRUE(pumpUntil([&] { return server.hanging() >= 1; }));
    // fetch() goes through the shared client, not the fixture's, so that is where the pending
    // count is read.
    EXPECT_EQ(WebClient::shared().pending(), 1u);
    runner.stop(h);
    // Checked without playing a frame: stopping the task cancels the request at once.
    EXPECT_EQ(WebClient::shared().pending(), 0u);
}

TEST_F(Web, PackagedFilesThroughTheSameInterface) {
    // The process id in the name keeps test runs going on at the same time out of each other's
    // files.
    fs::path dir = fs::temp_directory_path() / ("tesra-web-" + std::to_string(::getpid()));
    fs::create_directories(dir / "sub dir");
    std::ofstream(dir / "Campaign.playlist.json", std::ios::binary) << "[{\"r\":1}]";
    // The length is given because the text holds a zero byte, at which the plain constructor would
    // stop. With the line break and the percent sign it shows that the bytes come back unchanged.
    std::string binary("a\0b\n%", 5);
    std::ofstream(dir / "sub dir" / "100% x.bin", std::ios::binary) << binary;
    // Global state, so it is put back at the end of the test. Relative URLs are looked up under
    // this directory.
    Storage::setAssetsDir(dir);

    WebResponse r = roundTrip(WebRequest::get("Campaign.playlist.json"));
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.body, "[{\"r\":1}]");
    EXPECT_EQ(r.url, "Campaign.playlist.json");

    // The file name has a space and a percent sign, both of which need escaping in a URL. The read
    // below shows that the escaping is undone again.
    std::string url = fileUrl(Storage::assetsDir() / "sub dir" / "100% x.bin");
    EXPECT_EQ(url.find(' '), std::string::npos) << url;
    r = roundTrip(WebRequest::get(url));
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.body, binary);

    // Besides files that do not exist, these cover a directory, another host, paths that climb out
    // with "..", absolute paths outside the assets directory and an empty URL.
    const std::vector<std::string> missing{std::string("nope.json"), fileUrl(dir / "nope.json"), std::string("sub dir"),
                                           std::string("file://otherhost/etc/hostname"), std::string("../../../../etc/hostname"),
                                           std::string("sub dir/../../../../../etc/hostname"), std::string("/etc/hostname"),
                                           fileUrl("/etc/hostname"), fileUrl(dir / ".." / "x"), std::string("")};
    for (const std::string& u : missing) {
        r = roundTrip(WebRequest::get(u));
        EXPECT_TRUE(r.networkError) << u;
        EXPECT_FALSE(r.error.empty());
        EXPECT_TRUE(r.body.empty());
    }

    // A job's read at once on its own thread answers as the client does.
    std::vector<std::string> urls = missing;
    urls.insert(urls.end(), {"Campaign.playlist.json", url, "FILE://" + url.substr(7)});
    for (const std::string& u : urls) {
        WebResponse sent = roundTrip(WebRequest::get(u));
        WebResponse now;
        // Joined at once, so `now` can be read without a lock. No frame is played for it, unlike
        // for the client's answer.
        std::thread([&] { now = readPackagedFile(u); }).join();
        EXPECT_EQ(now.ok(), sent.ok()) << u;
        EXPECT_EQ(now.networkError, sent.networkError) << u;
        EXPECT_EQ(now.error, sent.error) << u;
        EXPECT_EQ(now.body, sent.body) << u;
        EXPECT_EQ(now.url, u);
    }
    // Files only: it never goes out on the network.
    for (std::string u : {"http://127.0.0.1:1/x", "https://127.0.0.1:1/x", "ftp://127.0.0.1/x"}) {
        WebResponse now = readPackagedFile(u);
        EXPECT_TRUE(now.networkError) << u;
        // A failed connection would be a network error as well; only the exact text shows that the
        // URL was turned down for its scheme.
        EXPECT_EQ(now.error, "Not a file URL: " + u);
    }
    Storage::setAssetsDir({});
    fs::remove_all(dir);
}

TEST_F(Web, HttpsIsVerified) {
    auto [cert, key] = makeSelfSignedCert();
    TestServer server(cert, key);
    fs::path ca = fs::temp_directory_path() / ("tesra-ca-" + std::to_string(::getpid()) + ".pem");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the client reads it.
    std::ofstream(ca) << cert;

    // Has to run before setCaFile(), while the client does not yet know the certificate.
    WebResponse r = roundTrip(WebRequest::get(server.url("/echo")));
    EXPECT_TRUE(r.networkError) << "an unknown certificate is refused";
    EXPECT_FALSE(r.error.empty());

    client.setCaFile(ca.string());
    r = roundTrip(WebRequest::put(server.url("/echo"), "secure", "text/plain"));
    EXPECT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(r.body, "secure");
    fs::remove(ca);
}

TEST_F(Web, ARedirectNeverLeavesTls) {
    auto [cert, key] = makeSelfSignedCert();
    TestServer secure(cert, key);
    TestServer plain;
    fs::path ca = fs::temp_directory_path() / ("tesra-ca-" + std::to_string(::getpid()) + ".pem");
    std::ofstream(ca) << cert;
    // Set up front so that a failure below comes from the redirect rule and not from an unknown
    // certificate.
    client.setCaFile(ca.string());

    WebResponse r = roundTrip(WebRequest::get(secure.url("/redirect-to?" + plain.url("/echo"))));
    EXPECT_TRUE(r.networkError) << "https to http is refused";
    // The error alone could come from a failed exchange; the empty list shows that the client did
    // not send the request to the plain server.
    EXPECT_TRUE(plain.requests().empty()) << "nothing went out in the clear";

    // /redirect answers with the relative location "/echo", so the second request stays on the
    // same TLS server.
    r = roundTrip(WebRequest::get(secure.url("/redirect")));
    EXPECT_TRUE(r.ok()) << "https to https is followed: " << r.error;
    r = roundTrip(WebRequest::get(plain.url("/redirect-to?" + secure.url("/echo"))));
    EXPECT_TRUE(r.ok()) << "http to https is followed: " << r.error;
    fs::remove(ca);
}

} // namespace
