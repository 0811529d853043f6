// The server process: start-up on an ephemeral port, the request log,
// unknown endpoints, a clean stop that keeps the database, restart on the
// same port, and the admin command against the same file.

#include <gtest/gtest.h>

#include "tests/support/TestServer.h"

namespace {

using engine::testing::TestServer;

// One server object goes through two runs, so what the first run stored and which port it took can
// be compared with the second. The checks on the log come after the stop because the line about
// the closed database belongs to the shutdown.
TEST(ServerProcess, AnswersLogsStopsCleanlyAndRestartsOnTheSamePortAndDatabase) {
    TestServer srv;
    srv.start();
    ASSERT_NE(srv.port(), 0);

    auto health = srv.get("/health");
    EXPECT_EQ(health.status, 200);
    EXPECT_EQ(health.json()["status"], "ok");

    auto unknown = srv.put("/api/no/such/thing");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_TRUE(unknown.json().contains("error"));
    EXPECT_EQ(srv.post("/health").status, 405);

    // Set while the server is running and read back after the restart. No platform is named here,
    // and the minimum of 3 is later expected under "linux".
    ASSERT_EQ(srv.admin({"versions", "set", "--min", "3", "--current", "5"}).exitCode, 0);

    // Kept from before the stop, both to probe that nobody accepts on it afterwards and to compare
    // it with the port of the second start.
    const uint16_t port = srv.port();
    EXPECT_EQ(srv.stop(), 0);
    EXPECT_FALSE(engine::testing::portAccepts(port));
    const std::string log = srv.log();
    EXPECT_NE(log.find("GET /health 200"), std::string::npos) << log;
    EXPECT_NE(log.find("PUT /api/no/such/thing 404"), std::string::npos) << log;
    EXPECT_NE(log.find("database closed"), std::string::npos) << log;

    srv.start();
    EXPECT_EQ(srv.port(), port);
    auto shown = srv.admin({"versions", "show"});
    EXPECT_EQ(shown.exitCode, 0);
    EXPECT_NE(shown.output.find("\"linux\": 3"), std::string::npos) << shown.output;
}

TEST(ServerProcess, AdminRefusesUnknownCommandsAndBadValues) {
    TestServer srv;
    // The last entry is an empty list: calling admin with no command at all must fail too.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"no-such-command"}, {"versions", "set"}, {"versions", "set", "--min", "-4"}, {}}) {
        auto r = srv.admin(args);
        EXPECT_NE(r.exitCode, 0) << r.output;
    }
    // Platform ids become one segment of the game's dotted keys.
    for (const std::string& platform : std::vector<std::string>{"", "linux.arm", ".", "li\nnux", "\x7f", std::string(65, 'p')}) {
        // A dot would split the key into two segments, so "linux.arm" is refused, as are the empty
        // id, a lone dot, control characters and an id of 65 characters. The message must name the
        // option at fault.
        auto r = srv.admin({"versions", "set", "--platform", platform, "--min", "3"});
        EXPECT_EQ(r.exitCode, 2) << r.output;
        EXPECT_NE(r.output.find("--platform"), std::string::npos) << r.output;
    }
    // An empty object shows that none of the refused calls above stored anything, not even the
    // ones with a valid minimum.
    EXPECT_EQ(srv.admin({"versions", "show"}).output, "{}\n");
    EXPECT_EQ(srv.admin({"versions", "set", "--platform", "linux-arm_64", "--min", "3"}).exitCode, 0);
}

TEST(ServerProcess, RefusesRequestsThatAreNotHttpAndKeepsServing) {
    TestServer srv;
    srv.start();
    const std::string answer = engine::testing::rawExchange(srv.port(), "HELLO THERE\r\n\r\n");
    EXPECT_NE(answer.find(" 400 "), std::string::npos) << answer;
    // A header far beyond the limit.
    const std::string huge = "GET /health HTTP/1.1\r\nX-Pad: " + std::string(100000, 'a') + "\r\n\r\n";
    // Only a 200 is ruled out: an error status passes, and so does a connection closed without an
    // answer. The health request after it shows that the server still serves others.
    const std::string second = engine::testing::rawExchange(srv.port(), huge);
    EXPECT_EQ(second.find(" 200 "), std::string::npos) << second.substr(0, 200);
    EXPECT_EQ(srv.get("/health").status, 200);
}

} // namespace
