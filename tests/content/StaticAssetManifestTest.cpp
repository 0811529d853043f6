/*
 * Drives the asset manifest through a real WebClient against a scripted HTTP server, with the
 * storage directory pointed at a temporary folder. A test publishes content into the fixture,
 * starts a load, pumps the client until no request is pending, then checks the asset handed to the
 * callback, the recorded request targets and the stored files. The server's content, the failure
 * switch and the session id are plain members read when needed, so a test can change them between
 * steps. Stored entries have the same "hash:content" form as an answer's body, which lets tests
 * write held copies directly.
 */
#include "content/StaticAssetManifest.h"

#include "content/LevelMgr.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "core/LocalStorage.h"
#include "engine/net/WebClient.h"
#include "engine/storage/Storage.h"
#include "tests/support/ScriptedHttpServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

using Pellix::StaticAsset;
using Pellix::StaticAssetManifest;
using engine::testing::ScriptedHttpServer;

namespace {

// Digits mark asset hashes and letters mark manifest hashes, so a request that carries the wrong
// kind shows up in the compared target. They are not digests of the content published under them.
const std::string H1(32, '1'), H2(32, '2'), HM1(32, 'a'), HM2(32, 'b');

// A server holding a manifest and assets; answers as the game server does:
// empty when the client's hash is current.
struct Published {
    std::string manifestHash;
    std::string manifest;                                      // content
    std::map<std::string, std::pair<std::string, std::string>> assets; // name -> {hash, content}
};

// Returns the value still percent-encoded, and an empty string both for an absent key and for an
// empty value. The key is compared only at the start of a piece, so "hash" cannot match inside a
// longer name. For "/c?name=rules&hash=1" and "hash", the first piece starts at 3 and ends at 13,
// the second starts at 14, and the result is the one character at 19.
std::string query(const std::string& target, const std::string& key)
{
    const std::size_t q = target.find('?');
    if (q == std::string::npos)
        return {};
    const std::string needle = key + "=";
    for (std::size_t at = q + 1; at < target.size();) {
        std::size_t end = target.find('&', at);
        if (end == std::string::npos)
            end = target.size();
        if (target.compare(at, needle.size(), needle) == 0)
            return target.substr(at + needle.size(), end - at - needle.size());
        // After the last piece this is past the end of the target, which ends the loop.
        at = end + 1;
    }
    return {};
}

class Manifest : public ::testing::Test {
protected:
    // Keeps a proxy configured in the environment from taking the requests meant for the local
    // server.
    static void SetUpTestSuite() { ::setenv("no_proxy", "127.0.0.1", 1); }
    void SetUp() override { engine::Storage::setDataDir(dir.path()); }
    // Runs before the members are destroyed, so storage stops pointing at the temporary directory
    // while that object still exists.
    void TearDown() override { engine::Storage::setDataDir({}); }

    engine::testing::TempDir dir{"manifest"};
    Published pub;
    bool failing = false;
    // The handler reads pub and failing through this, so both are declared before the server: they
    // are constructed earlier and destroyed later than it.
    ScriptedHttpServer server{[this](int, const ScriptedHttpServer::Seen& rq) {
        if (failing)
            return ScriptedHttpServer::Answer{503, 0, {}};
        if (rq.target.rfind("/api/staticasset/manifest", 0) == 0) {
            // A request without a hash yields an empty string here, which differs from any
            // published hash, so a client that holds nothing gets the full manifest.
            if (query(rq.target, "hash") == pub.manifestHash)
                return ScriptedHttpServer::Answer{200, 0, {}};
            return ScriptedHttpServer::Answer{200, 0, pub.manifestHash + ":" + pub.manifest};
        }
        const auto it = pub.assets.find(query(rq.target, "name"));
        if (it == pub.assets.end())
            return ScriptedHttpServer::Answer{404, 0, {}};
        if (query(rq.target, "hash") == it->second.first)
            return ScriptedHttpServer::Answer{200, 0, {}};
        return ScriptedHttpServer::Answer{200, 0, it->second.first + ":" + it->second.second};
    }};
    engine::WebClient client;
    std::string session = "s1";
    StaticAssetManifest manifest;

    void init()
    {
        manifest.SetWebClient(&client);
        // The source reads the member at each call, so assigning session is enough to begin a new
        // session.
        manifest.SetSessionIdSource([this] { return session; });
        manifest.oneTimeAppInit(server.url(""));
    }
    // Replaces the single asset "rules" and the manifest that lists it. The manifest hash follows
    // the asset hash (H1 gives HM1, anything else HM2); if it stayed the same, the server would
    // answer that the held manifest is current and the client would not learn of the change.
    void publish(const std::string& hash, const std::string& content, bool config = true)
    {
        pub.assets["rules"] = {hash, content};
        pub.manifestHash = hash == H1 ? HM1 : HM2;
        pub.manifest = R"({"rules":{"hash":")" + hash + R"(","config":)" + (config ? "true" : "false") + "}}";
    }
    // The count is read after each pump, so an asset download that follows from the manifest's
    // answer keeps the wait going. Failed requests end it too, which lets the failure tests use
    // it.
    void settle()
    {
        engine::testing::waitUntil("the requests are answered", [&] {
            client.pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return manifest.PendingRequests() == 0;
        });
    }
    // loadAsset, then the callback's asset (nullptr when it was not called).
    StaticAsset* load(const std::string& name)
    {
        // Keeps the address rather than a copy, because tests compare it with a later load to
        // prove that the same object is reused.
        StaticAsset* got = nullptr;
        manifest.loadAsset(name, [&](StaticAsset& a) { got = &a; });
        settle();
        return got;
    }
    // Lists requests in the order recorded, so one comparison checks their number, their order and
    // the hashes sent.
    std::vector<std::string> targets() const
    {
        std::vector<std::string> t;
        for (const auto& s : server.requests())
            t.push_back(s.method + " " + s.target);
        return t;
    }
};

} // namespace

// The hash comes first among the arguments but last in the address, and other tests compare whole
// targets, so that order matters. An unescaped "&" in a name would end the parameter early.
TEST_F(Manifest, UrlsCarryTheHeldHashesEncoded)
{
    manifest.oneTimeAppInit("http://h");
    EXPECT_EQ(manifest.genurl(std::nullopt, std::nullopt), "http://h/api/staticasset/manifest");
    EXPECT_EQ(manifest.genurl(HM1, std::nullopt), "http://h/api/staticasset/manifest?hash=" + HM1);
    EXPECT_EQ(manifest.genurl(std::nullopt, "a b&c"), "http://h/api/staticasset/config?name=a%20b%26c");
    EXPECT_EQ(manifest.genurl(H1, "rules"), "http://h/api/staticasset/config?name=rules&hash=" + H1);
}

// A new asset reaches the client, is kept on disk, and the next start uses
// the held copies: one empty manifest answer and no asset download.
TEST_F(Manifest, PublishedAssetIsDownloadedOnceThenServedFromTheHeldCopy)
{
    publish(H1, R"({"speed":3})");
    init();
    StaticAsset* a = load("rules");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->localHash, H1);
    ASSERT_TRUE(a->configData);
    EXPECT_EQ(a->configData->getValue<int>("speed", 0), 3);
    // Neither request carries a hash, as nothing is held yet.
    EXPECT_EQ(targets(), (std::vector<std::string>{"PUT /api/staticasset/manifest",
                                                   "PUT /api/staticasset/config?name=rules"}));
    EXPECT_EQ(server.requests()[0].body, "{}");
    EXPECT_EQ(Pellix::LocalStorage::GetFileData("static_config_entry_rules"), H1 + ":" + R"({"speed":3})");
    EXPECT_EQ(load("rules"), a) << "same session: no request, same object";
    EXPECT_EQ(server.requests().size(), 2u);

    // The next start: the held manifest is current; one empty answer.
    StaticAssetManifest next;
    next.SetWebClient(&client);
    next.SetSessionIdSource([] { return std::string("s2"); });
    next.oneTimeAppInit(server.url(""));
    // Found before any load or request, so initialization alone has read the stored manifest and
    // entry.
    ASSERT_NE(next.Find("rules"), nullptr);
    EXPECT_EQ(next.Find("rules")->rawData, R"({"speed":3})");
    StaticAsset* got = nullptr;
    next.loadAsset("rules", [&](StaticAsset& x) { got = &x; });
    engine::testing::waitUntil("answered", [&] { client.pump(); return next.PendingRequests() == 0; });
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->configData->getValue<int>("speed", 0), 3);
    EXPECT_EQ(targets().back(), "PUT /api/staticasset/manifest?hash=" + HM1);
    EXPECT_EQ(server.requests().size(), 3u) << "the current manifest: an empty answer, no download";

    // A changed asset in a new session: the manifest and the asset again,
    // with the held hashes; the object the caller holds is updated.
    publish(H2, R"({"speed":5})");
    // The changed id is what makes the manifest ask again; under "s1" a repeated load sent
    // nothing.
    session = "s3";
    EXPECT_EQ(load("rules"), a);
    EXPECT_EQ(a->configData->getValue<int>("speed", 0), 5);
    // The hash sent is that of the held copy, H1, not the H2 just listed, so the server sees a
    // difference and sends the new content.
    EXPECT_EQ(targets().back(), "PUT /api/staticasset/config?name=rules&hash=" + H1);
}

TEST_F(Manifest, DamagedOrStaleHeldEntryIsFetchedAgainNotUsed)
{
    publish(H1, R"({"speed":3})");
    struct Case {
        const char* what;
        std::string held;
    };
    // The manifest seeded below is current, so only the entry is at fault. The first has the right
    // hash but lacks its closing brace, the second parses but belongs to another hash, and the
    // third has no room for a hash and a colon. A result of 9 would show that the stale copy was
    // used.
    for (const Case& c : {Case{"content that is not a JSON object", H1 + ":{\"speed\":3"},
                          Case{"a hash the manifest does not give", H2 + ":{\"speed\":9}"},
                          Case{"too short to be a response", "0123"}}) {
        Pellix::LocalStorage::SaveFileData("static_config_manifest", HM1 + ":" + pub.manifest);
        Pellix::LocalStorage::SaveFileData("static_config_entry_rules", c.held);
        StaticAssetManifest m;
        m.SetWebClient(&client);
        m.SetSessionIdSource([] { return std::string("s"); });
        m.oneTimeAppInit(server.url(""));
        StaticAsset* got = nullptr;
        m.loadAsset("rules", [&](StaticAsset& x) { got = &x; });
        // Waits for got as well, since the checks below dereference it.
        engine::testing::waitUntil("answered", [&] { client.pump(); return m.PendingRequests() == 0 && got; });
        EXPECT_EQ(got->configData->getValue<int>("speed", 0), 3) << c.what;
        EXPECT_EQ(Pellix::LocalStorage::GetFileData("static_config_entry_rules"), H1 + ":" + R"({"speed":3})") << c.what;
    }
}

TEST_F(Manifest, FailuresAndChangedSessionsDoNotCallBack)
{
    publish(H1, "plain text", false);
    init();
    // A 503 must not mark the session as checked; otherwise the next load under the same id would
    // not ask again.
    failing = true;
    EXPECT_EQ(load("rules"), nullptr);
    EXPECT_FALSE(manifest.LastSessionChecked());
    failing = false;

    bool called = false;
    manifest.loadAsset("rules", [&](StaticAsset&) { called = true; });
    // Nothing has been pumped since loadAsset, so the answer is handled under an id other than the
    // one it was requested in.
    session = "s2"; // a new session before the answer
    settle();
    EXPECT_FALSE(called);

    StaticAsset* a = load("rules"); // tries again
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->rawData, "plain text");
    // With "config" false the content is kept as raw text and not parsed, so text that is not JSON
    // is accepted.
    EXPECT_FALSE(a->configData);
    EXPECT_EQ(load("missing"), nullptr) << "not listed";
}

TEST_F(Manifest, NamesThatAreNotPlainAreNeverTakenFromTheManifest)
{
    pub.manifestHash = HM1;
    pub.manifest = R"({"../Account":{"hash":")" + H1 + R"(","config":false},"a/b":{"hash":")" + H1
        + R"(","config":false},"ok.name-1":{"hash":")" + H1 + R"(","config":false}})";
    // Really served, so a null result comes from the client's refusal and not from a 404. Names
    // become part of storage entry names, which is why path separators and ".." matter.
    pub.assets["../Account"] = {H1, "x"};
    init();
    EXPECT_EQ(load("../Account"), nullptr);
    EXPECT_EQ(manifest.Names(), std::vector<std::string>{"ok.name-1"});
    // Only the manifest was requested.
    EXPECT_EQ(server.requests().size(), 1u);
    for (const char* name : {"", ".", "..", "a/b", "a\\b", "a b"})
        EXPECT_FALSE(StaticAssetManifest::IsValidName(name)) << name;
}

namespace {
// Builds a playlist with one level per entry, whose only word is its own letters, so a level's
// letters tell which text it came from.
std::string playlistText(const std::vector<std::string>& letters)
{
    std::string levels;
    for (const std::string& l : letters)
        levels += std::string(levels.empty() ? "" : ",") + R"({"letters":")" + l + R"(","words":{")" + l
            + R"(":[0,0,0]},"version":1})";
    return R"([{"name":"R","background":"b.png","colorTheme":"ffffff","mode":"light","levels":[)" + levels + "]}]";
}
} // namespace

// The playlist overlay held on the device lays its levels over the packaged
// ones at load; one the held manifest does not vouch for is left alone.
TEST_F(Manifest, HeldCurrentPlaylistOverlayReplacesTheLeadingLevels)
{
    // The two rounds differ only in the hash stored with the overlay: H1 matches the held
    // manifest, H2 does not. No client is set and nothing is loaded, so the result rests on the
    // disk copies alone.
    for (bool current : {true, false}) {
        Pellix::LocalStorage::SaveFileData("static_config_manifest",
                                           HM1 + ":" + R"({"playlist.Campaign":{"hash":")" + H1 + R"(","config":false}})");
        Pellix::LocalStorage::SaveFileData("static_config_entry_playlist.Campaign",
                                           (current ? H1 : H2) + ":" + playlistText({"DOG"}));
        StaticAssetManifest m;
        m.oneTimeAppInit(server.url(""));
        LevelMgr mgr;
        mgr.LoadPlaylistText("Campaign", "Campaign.playlist.json", playlistText({"CAT", "SUN", "ART"}), false, {});
        mgr.LoadPlaylistText("Daily", "Daily.playlist.json", playlistText({"TEA"}), false, {});
        mgr.SetStaticAssets(&m);
        mgr.ApplyPlaylistOverlays();
        EXPECT_EQ(mgr.GetLevel("Campaign", 0).letters, current ? "DOG" : "CAT");
        EXPECT_EQ(mgr.GetLevel("Campaign", 0).overlayKey,
                  current ? std::optional<std::string>("playlist.Campaign") : std::nullopt);
        // The overlay has one level, so it replaces index 0 and leaves the later packaged levels
        // in place.
        EXPECT_EQ(mgr.GetLevel("Campaign", 2).letters, "ART");
        EXPECT_EQ(mgr.GetLevel("Daily", 0).letters, "TEA");
    }
}

TEST_F(Manifest, AssetsAskedTogetherShareOneRevalidation)
{
    publish(H1, R"({"speed":3})");
    pub.assets["other"] = {H2, R"({"x":1})"};
    // Overrides the manifest from publish() with one that lists both assets; its hash stays HM1.
    pub.manifest = R"({"rules":{"hash":")" + H1 + R"(","config":true},"other":{"hash":")" + H2 + R"(","config":true}})";
    init();
    int called = 0;
    manifest.loadAsset("rules", [&](StaticAsset&) { ++called; });
    manifest.loadAsset("other", [&](StaticAsset&) { ++called; });
    settle();
    EXPECT_EQ(called, 2);
    const auto t = targets();
    EXPECT_EQ(std::count(t.begin(), t.end(), "PUT /api/staticasset/manifest"), 1);
    // One manifest request serves both waiting callers, followed by one download for each asset.
    EXPECT_EQ(t.size(), 3u);
}
