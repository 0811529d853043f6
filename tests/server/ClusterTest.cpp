// The local cluster (scripts/cluster.sh): three server processes on one
// PostgreSQL database behind HAProxy. A client reaches one process through
// HAProxy; changes made through another process, and by the operator's
// command, reach its feeds within a second; when its process dies it
// reconnects through HAProxy to another one and resumes its session with no
// guaranteed message lost.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include "server/Ids.h"
#include "tests/server/StreamClient.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestServer.h"
#include "tests/support/Wait.h"

namespace {

using nlohmann::json;
using namespace std::chrono_literals;

std::string readText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Cluster {
public:
    static constexpr int kServers = 3;

    Cluster() {
        run("up");
        up = true;
    }
    ~Cluster() {
        if (up) run("down");
    }

    uint16_t port() const { return static_cast<uint16_t>(std::stoi(readText(_dir.path() / "c" / "haproxy.port"))); }
    std::string db() const {
        std::string url = readText(_dir.path() / "c" / "db.url");
        while (!url.empty() && url.back() == '\n') url.pop_back();
        return url;
    }
    std::string log(int server) const { return readText(file(server, "log")); }
    uint16_t serverPort(int server) const { return static_cast<uint16_t>(std::stoi(readText(file(server, "port")))); }
    pid_t pid(int server) const { return static_cast<pid_t>(std::stoi(readText(file(server, "pid")))); }
    // The server whose log shows `line`, or 0.
    int serverLogging(const std::string& line) const {
        for (int i = 1; i <= kServers; ++i)
            if (log(i).find(line) != std::string::npos) return i;
        return 0;
    }

    // Runs tesra-server admin on the cluster's database.
    int admin(const std::string& args) const {
        return std::system((engine::testing::TestServer::binary() + " admin --db '" + db() + "' " + args).c_str());
    }

private:
    std::filesystem::path file(int server, const char* ext) const {
        return _dir.path() / "c" / ("server" + std::to_string(server) + "." + ext);
    }
    void run(const char* what) const {
        const std::string cmd = "TESRA_CLUSTER_DIR='" + (_dir.path() / "c").string() + "' TESRA_CLUSTER_PORT=0 " +
                                "TESRA_SERVER='" + engine::testing::TestServer::binary() + "' " + TESRA_SOURCE_DIR +
                                "/scripts/cluster.sh " + what + " >>'" + (_dir.path() / "cluster.log").string() +
                                "' 2>&1";
        if (std::system(cmd.c_str()) != 0)
            throw std::runtime_error(std::string("cluster.sh ") + what + ":\n" + readText(_dir.path() / "cluster.log"));
    }

    engine::testing::TempDir _dir{"cluster"};
    bool up = false;
};

json gm(int64_t idx, const json& pay) { return {{"_idx", idx}, {"_pay", pay}}; }

// The next guaranteed message from the server (acknowledgements and other
// channels skipped).
std::optional<json> serverMessage(StreamClient& c) {
    for (;;) {
        auto pay = c.waitFor("gm", "");
        if (!pay || pay->contains("_idx")) return pay;
    }
}

TEST(Cluster, FeedsHearOfChangesThroughAnyProcessAndASessionResumesOnAnotherAfterItsProcessDies) {
    if (!engine::testing::testingOnPostgres()) GTEST_SKIP() << "the cluster runs with the PostgreSQL run of the suite";
    if (std::system("command -v haproxy >/dev/null") != 0) GTEST_SKIP() << "HAProxy is not installed";
    Cluster cluster;
    const std::string account = tesra::server::newCompactGuid();

    StreamClient c(cluster.port());
    const std::string session = c.openSession();
    int a = 0;
    engine::testing::waitUntil("the session's line in a server's log", [&] {
        return (a = cluster.serverLogging("session " + session + " new")) != 0;
    });
    c.send("_fee", {{"_int", "_opn"},
                    {"_ent", {{{"_pat", "sdata.extdata"}, {"_uid", account}}, {{"_pat", "sdata.all"}, {"_uid", account}}}}});
    ASSERT_TRUE(c.waitFor("_fee", "_ini"));
    ASSERT_TRUE(c.waitFor("_fee", "_ini"));

    // The operator's grant, written by the admin command.
    ASSERT_EQ(cluster.admin("grant add --account " + account +
                            R"( --source support --values '{"funds":{"gold":50}}' >/dev/null)"),
              0);
    auto start = std::chrono::steady_clock::now();
    auto grant = c.waitFor("_fee", "_upd", 3s);
    ASSERT_TRUE(grant);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ((*grant)["_pat"], "sdata.extdata");

    // A game message of the same account through another process.
    const int b = a % Cluster::kServers + 1;
    StreamClient other(cluster.serverPort(b));
    other.openSession();
    start = std::chrono::steady_clock::now();
    other.send("gm", gm(0, {{"_int", "modifyServerData"}, {"_uid", account}, {"_idx", "o"}, {"_ent", {{"gold", 7}}}}));
    auto changed = c.waitFor("_fee", "_upd", 3s);
    ASSERT_TRUE(changed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
    EXPECT_EQ((*changed)["_pat"], "sdata.all");
    EXPECT_EQ((*changed)["_pay"]["doc"], json({{"gold", 7}}));

    // A guaranteed message to A: acknowledged, its reply on the way; the
    // client never acknowledges the reply, and A dies.
    const json change = {{"_int", "modifyServerData"}, {"_uid", account}, {"_idx", "g"}, {"_ent", {{"gold", 3}}}};
    c.send("gm", gm(0, change));
    auto reply = serverMessage(c);
    ASSERT_TRUE(reply);
    ASSERT_EQ(::kill(cluster.pid(a), SIGKILL), 0);
    while (c.readText(3s)) {
    }

    // Through HAProxy again: another process resumes the session, knows the
    // client's message, and sends the reply again.
    StreamClient again(cluster.port());
    again.send("_ses", {{"_int", "_ses"}, {"_ses", session}, {"_pay", {{"gm", -1}}}});
    auto resumed = again.waitFor("_ses", "_ses");
    ASSERT_TRUE(resumed);
    EXPECT_EQ((*resumed)["_ses"], session);
    EXPECT_EQ((*resumed)["_pay"]["gm"], 0);
    const int now = cluster.serverLogging("session " + session + " resumed");
    EXPECT_NE(now, 0);
    EXPECT_NE(now, a);
    auto resent = serverMessage(again);
    ASSERT_TRUE(resent);
    EXPECT_EQ((*resent)["_pay"]["_idx"], (*reply)["_pay"]["_idx"]);
    EXPECT_EQ((*resent)["_pay"]["_ent"], json({{"gold", 10}}));
    // Sent again by the client, the message is acknowledged, not applied twice.
    again.send("gm", gm(0, change));
    auto ack = again.waitFor("gm", "_ack");
    ASSERT_TRUE(ack);
    EXPECT_EQ((*ack)["_ack"], 0);
    StreamClient check(cluster.port());
    check.openSession();
    check.send("_fee", {{"_int", "_opn"}, {"_ent", {{{"_pat", "sdata.all"}, {"_uid", account}}}}});
    auto doc = check.waitFor("_fee", "_ini");
    ASSERT_TRUE(doc);
    EXPECT_EQ((*doc)["_pay"]["doc"], json({{"gold", 10}}));
}

} // namespace
