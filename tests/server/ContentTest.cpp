// Telemetry chunks, static assets and grants: what devices send is stored,
// what the operator publishes is served, and a change made by the admin
// command reaches a running server's subscribers.

#include <atomic>
#include <fstream>

#include <gtest/gtest.h>

#include "server/ChangeWatcher.h"
#include "server/store/Store.h"
#include "tests/server/ServerTestSupport.h"
#include "tests/support/Wait.h"

namespace {

using nlohmann::json;
using tesra::server::ChangeWatcher;
using tesra::server::store::openStore;

// Checks that uploaded log chunks, published assets and operator grants are stored and served as
// given. Data enters through HTTP or the admin command and is mostly read back by another way,
// such as the store opened directly on the server's database, so a test sees what was kept and not
// just what was answered. Assets are fetched by hash, where an empty body means the caller's copy
// is current. In the first grant test a ChangeWatcher in the test's own process hears of changes
// made by the admin command and by the server.
const std::string kDevice = "DDDDDDDDDDDDDDDDDDDDDD";
const std::string kAccount = "cccccccccccccccccccccc";

// The device id sits in the record's meta. The upload request names no device elsewhere, so this
// is where chunksOf(kDevice) gets its match.
json record(const std::string& msg) {
    return {{"msg", msg}, {"method", "event"}, {"app", "client"}, {"meta", {{"@device_id", kDevice}, {"@ts", 1}}}};
}

TEST(LogUpload, StoresEachChunkOnceWithItsDeviceBeforeAnsweringAndKeepsThemThroughRefusals) {
    engine::testing::TestServer srv;
    srv.start();
    // The null element and the non-ASCII text are deliberate: the chunk must be kept byte for byte
    // even when a record is not an object.
    const std::string first = json::array({record("SessionStart"), nullptr, record("ü ☃")}).dump();
    auto r = srv.post("/log", first);
    ASSERT_EQ(r.status, 200) << r.body;
    EXPECT_EQ(r.json()["result"], "OK");
    // Cut-off JSON is refused, and the chunks sent before and after it must still be stored.
    EXPECT_EQ(srv.post("/log", "[{\"meta\":").status, 400);
    ASSERT_EQ(srv.post("/log", json::array({record("Quit")}).dump()).status, 200);
    // The first chunk again, as a device sends it when the answer was lost:
    // answered so that the device lets go of it, stored once.
    auto again = srv.post("/log", first);
    ASSERT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(again.json()["duplicate"], true);
    EXPECT_EQ(again.json()["stored"], 0);

    auto store = openStore(srv.db());
    const auto chunks = store->logs().chunksOf(kDevice);
    // Four uploads leave two chunks: the malformed one and the repeat add nothing.
    ASSERT_EQ(chunks.size(), 2u);
    EXPECT_EQ(chunks[0].body, first);
    // The null counts as a record, so two real records and one null make 3.
    EXPECT_EQ(chunks[0].records, 3);
    // The bound also proves the unit: a time in seconds would be about a thousand times smaller
    // and fail.
    EXPECT_GT(chunks[1].receivedAtMs, 1'700'000'000'000);
    // Not strictly greater, since both chunks can arrive within the same millisecond.
    EXPECT_GE(chunks[1].receivedAtMs, chunks[0].receivedAtMs);
}

TEST(StaticAssets, ManifestAndAssetsAnswerEmptyWhenTheHeldCopyIsCurrent) {
    engine::testing::TestServer srv;
    srv.start();
    const auto file = srv.dir() / "tips.json";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // admin command reads the file.
    std::ofstream(file) << R"({"tip":"Spin the wheel"})";
    auto published = srv.admin({"asset", "publish", "tips", file.string()});
    ASSERT_EQ(published.exitCode, 0) << published.output;
    // The publish output begins with the asset's 32-character hash.
    const std::string hash = published.output.substr(0, 32);
    EXPECT_EQ(srv.admin({"asset", "publish", "bad", (srv.dir() / "server.log").string()}).exitCode, 2)
        << "a configuration must be a JSON object";

    auto manifest = srv.put("/api/staticasset/manifest", "{}");
    ASSERT_EQ(manifest.status, 200);
    // The body is a 32-character hash, one separator and then JSON from offset 33. A shorter body
    // would make substr(33) throw or leave nothing to parse.
    ASSERT_GT(manifest.body.size(), 33u);
    const std::string manifestHash = manifest.body.substr(0, 32);
    EXPECT_EQ(json::parse(manifest.body.substr(33)), (json{{"tips", {{"hash", hash}, {"config", true}}}}));
    EXPECT_EQ(srv.put("/api/staticasset/manifest?hash=" + manifestHash, "{}").body, "");

    auto asset = srv.put("/api/staticasset/config?name=tips", "{}");
    EXPECT_EQ(asset.body, hash + "\n" + R"({"tip":"Spin the wheel"})");
    // The held hash comes after "&" or, as some clients send it, after a second "?".
    EXPECT_EQ(srv.put("/api/staticasset/config?name=tips&hash=" + hash, "{}").body, "");
    EXPECT_EQ(srv.put("/api/staticasset/config?name=tips?hash=" + hash, "{}").body, "");
    // A hash that does not match gets the full asset again, hash line included.
    EXPECT_EQ(srv.put("/api/staticasset/config?name=tips&hash=" + std::string(32, '0'), "{}").body, asset.body);
    EXPECT_EQ(srv.put("/api/staticasset/config?name=missing", "{}").status, 404);

    // A new version changes both hashes.
    std::ofstream(file) << R"({"tip":"Shuffle"})";
    ASSERT_EQ(srv.admin({"asset", "publish", "tips", file.string()}).exitCode, 0);
    // The manifest lists the asset's hash, so a new asset version changes the manifest's own hash
    // too. Both old hashes now get a full answer.
    EXPECT_NE(srv.put("/api/staticasset/manifest?hash=" + manifestHash, "{}").body, "");
    EXPECT_NE(srv.put("/api/staticasset/config?name=tips&hash=" + hash, "{}").body, "");
}

TEST(Grants, AnAdminGrantReachesSubscribersAndTheDeviceDeletesIt) {
    engine::testing::TestServer srv;
    // The watcher works on store->changes(), so the store is opened first and, being declared
    // first, is destroyed after it.
    auto store = openStore(srv.db());
    ChangeWatcher watcher(store->changes());
    std::atomic<int> heard{0};
    watcher.subscribe("sdata.extdata", [&](const tesra::server::store::Change& c) {
        if (c.key == kAccount) ++heard;
    });

    // The server has not been started yet, so the news of this grant reaches the watcher through
    // the database alone.
    auto added = srv.admin({"grant", "add", "--account", kAccount, "--source", "friend-invite", "--values",
                            R"({"funds":{"gold":325}})"});
    ASSERT_EQ(added.exitCode, 0) << added.output;
    // Grant ids are 22 characters long and open the command's output.
    const std::string grantId = added.output.substr(0, 22);
    engine::testing::waitUntil("the watcher to hear of the grant", [&] { return heard.load() == 1; });
    EXPECT_EQ(srv.admin({"grant", "add", "--account", kAccount, "--source", "x", "--values", R"({"funds":"lots"})"}).exitCode, 2);

    srv.start();
    auto list = json::parse(srv.admin({"grant", "list", "--account", kAccount}).output);
    // An exact match, so it also shows that the refused grant above left nothing behind.
    EXPECT_EQ(list, (json{{grantId, {{"meta", {{"source", "friend-invite"}}}, {"doc", {{"funds", {{"gold", 325}}}}}}}}));

    auto del = srv.put("/api/serverdata/delextdata?accountid=" + kAccount, json{{"guid", grantId}}.dump());
    ASSERT_EQ(del.status, 200) << del.body;
    EXPECT_EQ(del.json()["removed"], true);
    // Deleting again is no error. It reports that nothing was removed, so a device may repeat the
    // request.
    EXPECT_EQ(srv.put("/api/serverdata/delextdata?accountid=" + kAccount, json{{"guid", grantId}}.dump()).json()["removed"], false);
    EXPECT_EQ(json::parse(srv.admin({"grant", "list", "--account", kAccount}).output), json::object());
    engine::testing::waitUntil("the watcher to hear of the deletion", [&] { return heard.load() == 2; });
}

// One id in 64 begins with '-': the operator's command line still takes it as
// an id, as an option's value and as the last positional.
TEST(Grants, IdsThatBeginWithADashAreTakenAsIds) {
    engine::testing::TestServer srv;
    const std::string account = "-aaaaaaaaaaaaaaaaaaaaa", grant = "-bbbbbbbbbbbbbbbbbbbbb";
    auto added = srv.admin({"grant", "add", "--account", account, "--source", "support", "--id", grant, "--values",
                            R"({"funds":{"gold":5}})"});
    ASSERT_EQ(added.exitCode, 0) << added.output;
    EXPECT_EQ(added.output.substr(0, 22), grant);
    auto list = srv.admin({"grant", "list", "--account", account});
    ASSERT_EQ(list.exitCode, 0) << list.output;
    EXPECT_TRUE(json::parse(list.output).contains(grant)) << list.output;
    for (const std::vector<std::string>& show : {std::vector<std::string>{"account", "show", account},
                                                 std::vector<std::string>{"account", "show", "--", account}}) {
        auto shown = srv.admin(show);
        // Exit code 1 with the id in the message means the argument was taken as an id and looked
        // up. A grant alone does not create the account, so none is found.
        EXPECT_EQ(shown.exitCode, 1) << shown.output;
        EXPECT_NE(shown.output.find("no account " + account), std::string::npos) << shown.output;
    }
}

} // namespace
