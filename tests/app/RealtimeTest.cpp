#include "AppTestSupport.h"
#include "StreamServer.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>

using apptest::Game;

namespace {

// The game's realtime connection, against the net tests' loopback server.
class Realtime : public ::testing::Test {
protected:
    void SetUp() override { saved = Tesra::Settings::current(); }
    void TearDown() override { Tesra::Settings::current() = saved; }
    void useServer(const StreamServer& server) {
        Tesra::Settings::current().serverUrl = "http://127.0.0.1:" + std::to_string(server.port());
    }
    // The feeds the game opened on the server's connection `conn`.
    static std::vector<std::string> openedFeeds(const StreamServer& server, int conn) {
        std::vector<std::string> out;
        for (const auto& f : server.received(conn)) {
            auto j = nlohmann::json::parse(f);
            if (j["_cha"] != "_fee" || j["_pay"]["_int"] != "_opn") continue;
            for (const auto& e : j["_pay"]["_ent"]) out.push_back(e["_pat"].get<std::string>() + "-" + e["_uid"].get<std::string>());
        }
        return out;
    }
    Tesra::Settings saved;
};

TEST_F(Realtime, TheGameGoesOnlineOpensItsFeedsAndReconnectsOnItsOwn) {
    StreamServer server;
    useServer(server);
    Game g(apptest::freshDir("online"));
    g.load();
    GameApp& app = g.app();
    g.d().waitUntil("online with a session", [&] { return app.IsOnline() && app.SessionId() == "S1"; });
    EXPECT_TRUE(app.ClientSessionInProgress());
    const std::string account = app.Account().AccountID().value_or("");
    ASSERT_FALSE(account.empty());
    // The account's two feeds and the versions the update check follows.
    g.d().waitUntil("the feeds", [&] { return openedFeeds(server, 0).size() == 3; });
    auto feeds = openedFeeds(server, 0);
    std::sort(feeds.begin(), feeds.end());
    EXPECT_EQ(feeds, (std::vector<std::string>{"gdata.doc-versions", "sdata.all-" + account, "sdata.extdata-" + account}));

    // The server goes away and comes back on the same port: no action from the player.
    server.close(1001);
    g.d().waitUntil("a new connection", [&] { return server.connections() == 2 && app.IsOnline(); });
    g.d().waitUntil("the feeds again", [&] { return openedFeeds(server, 1).size() == 3; });
    EXPECT_TRUE(app.ClientSessionInProgress());
    EXPECT_EQ(app.SessionId(), "S1");
}

TEST_F(Realtime, OfflineTheGameNeverConnects) {
    StreamServer server;
    useServer(server);
    Tesra::Settings::current().offline = true;
    const auto dir = apptest::freshDir("offline");
    Game g(dir);
    g.load();
    g.d().seconds(12);
    EXPECT_FALSE(g.app().IsOnline());
    EXPECT_EQ(server.connections(), 0);
    EXPECT_EQ(g.app().SessionId(), "");
    EXPECT_EQ(g.app().ServerTimeOffset(), 0.0);
    // Telemetry is written but kept on the device for a run with the server.
    auto& events = g.app().LogStream().EventsChunkFileSystem();
    EXPECT_FALSE(events.Sends());
    g.app().LogStream().Flush();
    g.d().frame(2);
    EXPECT_FALSE(Pellix::LogStream::ChunkFileSystem::GetChunkFilepaths(dir, "events").empty());
    EXPECT_TRUE(events.TransfersIdle());
}

} // namespace
