/*
 * Runs the ServerUtils request tasks against a local HTTP server and checks what was sent, what
 * came back and what was logged. A test builds a task with collect() as its callback and hands it
 * to run(), which steps frames until the task ends and returns the responses gathered. Log lines
 * are captured through a hook, so a test can also tell that a success logged nothing. ServerUtils
 * holds its client in static state, so it is set before each test and cleared afterwards.
 */
#include "TestServer.h"

#include "core/Log.h"
#include "engine/net/WebClient.h"
#include "engine/tasks/TaskRunner.h"
#include "engine/time/FrameServices.h"
#include "engine/time/Time.h"
#include "net/ServerUtils.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using Pellix::ServerUtils;
using Pellix::Value;

namespace {

// A loopback port that nothing listens on.
int closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // The zeroed address leaves the port at 0, so bind() picks a free one and getsockname() reads
    // it back. Closing the socket without listen() leaves a port that refuses connections.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // Read and written by getsockname(), so it must hold the buffer size beforehand.
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

class ServerUtilsTest : public ::testing::Test {
protected:
    // Setting `no_proxy` keeps a proxy named in the environment from being used for loopback
    // requests.
    void SetUp() override {
        ::setenv("no_proxy", "127.0.0.1", 1);
        ServerUtils::setClient(&client);
        previous = Pellix::Log::setHook([this](Pellix::Log::Level, std::string_view line) { lines.emplace_back(line); });
    }
    void TearDown() override {
        // The hook captures this fixture and the client is its member, so both are detached before
        // it is destroyed.
        Pellix::Log::setHook(previous);
        ServerUtils::setClient(nullptr);
    }

    // Runs the request task frame by frame until its callback has run.
    std::vector<engine::WebResponse> run(engine::Task task) {
        std::vector<engine::WebResponse> got;
        // The callbacks look this pointer up when they run, so tasks may be built before run() is
        // called. It points at a local, so no callback may run after run() returns.
        completions = &got;
        engine::TaskHandle h = runner.start(std::move(task));
        engine::testing::waitUntil("the request task ends", [&] { return !runner.isRunning(h); }, [&] {
            // Time moves first, then the frame services are pumped, then the tasks resume, so a
            // task sees what this frame delivered.
            engine::Time::beginFrame(0.016);
            engine::FrameServices::pumpAll();
            runner.resumeAll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        return got;
    }
    ServerUtils::CompletionCallback collect() {
        return [this](engine::WebResponse& r) { completions->push_back(r); };
    }

    // Declared before the client and the runner, so it is destroyed after them.
    TestServer server;
    engine::WebClient client;
    engine::TaskRunner runner;
    std::vector<engine::WebResponse>* completions = nullptr;
    std::vector<std::string> lines;
    Pellix::Log::Hook previous;
};

TEST_F(ServerUtilsTest, PutAndPostSendJsonBodiesWithoutTheContinueHandshake) {
    Pellix::Document doc{{"deviceId", "abc"}, {"n", 2}};
    struct Case {
        engine::Task task;
        std::string method, body;
    };
    std::vector<Case> cases;
    // A null body is sent as an empty JSON object, not as an empty request.
    cases.push_back({ServerUtils::PUT(server.url("/echo"), nullptr, collect()), "PUT", "{}"});
    cases.push_back({ServerUtils::POST(server.url("/echo"), doc, collect()), "POST", R"({"deviceId":"abc","n":2})"});
    cases.push_back({ServerUtils::GET(server.url("/echo"), collect()), "GET", ""});
    // The tasks run one after another, so case `i` is also request `i` in the server's record.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        auto got = run(std::move(cases[i].task));
        ASSERT_EQ(got.size(), 1u) << cases[i].method;
        EXPECT_TRUE(got[0].ok()) << got[0].error;
        // The echoed response repeats the request body, so this checks what was sent.
        EXPECT_EQ(got[0].body, cases[i].body);
        const SeenRequest seen = server.requests().at(i);
        EXPECT_EQ(seen.method, cases[i].method);
        // An "Expect: 100-continue" header would make the client wait for the server's go-ahead
        // before sending the body.
        EXPECT_FALSE(seen.hasHeader("Expect"));
        if (cases[i].method != "GET") {
            EXPECT_EQ(seen.header("Content-Type"), "application/json");
        }
    }
    EXPECT_TRUE(lines.empty());
}

TEST_F(ServerUtilsTest, FailuresReachTheCallbackOnceAfterAWarning) {
    const std::string missing = server.url("/status/404");
    const std::string unreachable = "http://127.0.0.1:" + std::to_string(closedPort()) + "/account";

    auto notFound = run(ServerUtils::PUT(missing, nullptr, collect()));
    ASSERT_EQ(notFound.size(), 1u);
    // The server did answer here, so it counts as an HTTP error and not a network error; the
    // refused connection below is the reverse.
    EXPECT_TRUE(notFound[0].httpError);
    EXPECT_FALSE(notFound[0].networkError);
    EXPECT_EQ(notFound[0].url, missing);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "PUT error (url=" + missing + "): " + notFound[0].error);
    EXPECT_NE(notFound[0].error.find("404"), std::string::npos);

    auto down = run(ServerUtils::POST(unreachable, Value(1), collect()));
    ASSERT_EQ(down.size(), 1u);
    EXPECT_TRUE(down[0].networkError);
    ASSERT_EQ(lines.size(), 2u);
    // `rfind(prefix, 0) == 0` tests for a prefix. The rest is the network error's own text, which
    // is not fixed here.
    EXPECT_EQ(lines[1].rfind("POST error (url=" + unreachable + "): ", 0), 0u) << lines[1];

    auto get = run(ServerUtils::GET(unreachable, collect()));
    ASSERT_EQ(get.size(), 1u);
    EXPECT_EQ(lines.back().rfind("GET error (url=", 0), 0u);
}

TEST_F(ServerUtilsTest, IsValidJsonWantsABracedTextThatParses) {
    struct Case {
        const char* text;
        bool valid;
    } cases[] = {
        {"  {\"a\": [1, 2]}\n", true}, {"[1,2]", true},  {"{\"a\": }", false},
        {"42", false},                 {"\"{}\"", false}, {"", false},
        {"{} {}", false},
    };
    // The text must be an object or an array, with outer whitespace allowed. "42", the quoted
    // braces and the empty text are refused without a parse, so just "{"a": }" and "{} {}" log a
    // syntax error, giving the two lines expected below.
    for (const Case& c : cases) EXPECT_EQ(ServerUtils::IsValidJson(c.text), c.valid) << c.text;
    // The syntax errors were written out.
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(ServerUtils::SerializeData(nullptr, false), "{}");
    EXPECT_TRUE(ServerUtils::DeserializeData(R"({"a":1})").isDocument());
}

} // namespace
