// Telemetry and static assets against a real tesra-server on a loopback port:
// every event record of twenty played levels stored by the server exactly
// once with no chunk file left on the device, and an asset published with the
// admin command reaching the next session, a held copy with a wrong hash
// fetched again rather than used.

#include "tests/app/AppTestSupport.h"

#include <sqlite3.h>

#include <nlohmann/json.hpp>

#include "app/AutoPlayer.h"
#include "content/StaticAssetManifest.h"
#include "telemetry/ChunkFileSystem.h"
#include "tests/support/TestServer.h"

#include <gtest/gtest.h>

using namespace apptest;
using Pellix::LogStream::ChunkFileSystem;

namespace {

// The event records of every chunk the server stored, in arrival order.
std::vector<nlohmann::json> storedEvents(const fs::path& db) {
    std::vector<nlohmann::json> out;
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(db.c_str(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << "cannot open " << db;
        sqlite3_close(h);
        return out;
    }
    sqlite3_busy_timeout(h, 5000);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, "SELECT body FROM log_chunks ORDER BY id", -1, &st, nullptr) != SQLITE_OK)
        ADD_FAILURE() << sqlite3_errmsg(h);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(st, 0));
        const std::string body(p, static_cast<size_t>(sqlite3_column_bytes(st, 0)));
        for (auto& rec : nlohmann::json::parse(body))
            if (rec.is_object() && rec["method"] == "event") out.push_back(rec);
    }
    sqlite3_finalize(st);
    sqlite3_close(h);
    return out;
}

size_t count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

class ServerTelemetry : public ::testing::Test {
protected:
    void SetUp() override {
        server.start();
        Tesra::Settings::current().serverUrl = server.baseUrl();
    }
    void TearDown() override { Tesra::Settings::current().serverUrl = Tesra::Settings().serverUrl; }

    engine::testing::TestServer server;
};

TEST_F(ServerTelemetry, EveryEventRecordOfTwentyLevelsIsStoredOnceAndNoChunkFileIsLeft) {
    const fs::path dir = freshDir("telemetry-real");
    Game g(dir, {}, Game::Tutorials::None);
    g.load();
    auto& player = g.app().gameObject().addComponent<AutoPlayer>();
    player.levels = 20;
    g.d().waitUntil("twenty levels", [&] { return player.Solved() >= 20 || !player.Problem().empty(); }, 300);
    ASSERT_EQ(player.Problem(), "");

    // Whatever is still open goes now; records written meanwhile (there
    // should be none on the title) close after their idle time and follow.
    auto& stream = g.app().LogStream();
    stream.Flush();
    const auto onDisk = [&] {
        return ChunkFileSystem::GetChunkFilepaths(dir, "events").size() + ChunkFileSystem::GetChunkFilepaths(dir, "logs").size();
    };
    g.d().waitUntil("the server to hold every event record and the device no chunk file", [&] {
        return onDisk() == 0 && storedEvents(server.dbFile()).size() >= stream.EventRecordsWritten();
    });

    const auto stored = storedEvents(server.dbFile());
    EXPECT_EQ(stored.size(), stream.EventRecordsWritten());
    int levels = 0;
    for (const auto& r : stored) {
        levels += r["msg"] == "LevelComplete";
        EXPECT_EQ(r["meta"]["@boot_id"], stream.BootID());
    }
    EXPECT_EQ(levels, 20);
    EXPECT_EQ(count(server.log(), "POST /log 200"), count(server.log(), "POST /log ")) << server.log();
}

TEST_F(ServerTelemetry, APublishedAssetReachesTheNextSessionAndACopyWithAWrongHashIsFetchedAgain) {
    const fs::path dir = freshDir("assets-real");
    const fs::path overlay = dir.parent_path() / (dir.filename().string() + "-overlay.json");
    std::ofstream(overlay) << R"([{"name":"Meadow","background":"meadow.png","colorTheme":"6cb34a","mode":"light",)"
                              R"("levels":[{"letters":"DOG","words":{"DOG":[0,0,0],"GOD":[1,0,0]},"version":9}]}])";
    const auto published = server.admin({"asset", "publish", "playlist.Campaign", overlay.string(), "--raw"});
    ASSERT_EQ(published.exitCode, 0) << published.output;
    fs::remove(overlay);
    const fs::path entry = dir / "static_config_entry_playlist.Campaign";
    const auto overlaid = [](Game& g) { return g.app().LevelMgr.GetLevel("Campaign", 0).overlayKey.has_value(); };
    // The start's revalidation: the manifest's answer and the downloads it
    // asked for are in.
    const auto revalidated = [](Game& g) {
        auto& m = g.app().StaticAssetManifest();
        g.d().waitUntil("the manifest of this start", [&] { return m.LastSessionChecked().has_value() && m.PendingRequests() == 0; });
    };

    {
        // The first session downloads it, for the next one.
        Game g(dir, {}, Game::Tutorials::None);
        g.load();
        EXPECT_FALSE(overlaid(g));
        revalidated(g);
        ASSERT_TRUE(fs::exists(entry));
        EXPECT_NE(readAll(entry).find("\"DOG\""), std::string::npos);
    }
    EXPECT_EQ(count(server.log(), "PUT /api/staticasset/config 200"), 1u);
    const std::string good = readAll(entry);
    {
        // The next one plays with it; unchanged, it costs the manifest's
        // empty answer only.
        Game g(dir, {}, Game::Tutorials::None);
        g.load();
        EXPECT_TRUE(overlaid(g));
        revalidated(g);
    }
    EXPECT_EQ(count(server.log(), "PUT /api/staticasset/manifest 200"), 2u);
    EXPECT_EQ(count(server.log(), "PUT /api/staticasset/config 200"), 1u);

    // A held copy whose hash is not the manifest's is not used but fetched again.
    std::ofstream(entry, std::ios::trunc) << std::string(32, '0') << "\n[]";
    {
        Game g(dir, {}, Game::Tutorials::None);
        g.load();
        EXPECT_FALSE(overlaid(g));
        revalidated(g);
    }
    EXPECT_EQ(count(server.log(), "PUT /api/staticasset/config 200"), 2u);
    EXPECT_EQ(readAll(entry), good);
}

} // namespace
