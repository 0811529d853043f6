// The account against a real tesra-server on a loopback port: a player's
// progress reaches the server, offline changes follow when it is back, a
// second device takes the cloud copy, and two devices that played apart
// settle their conflict through the popup. Each device is a data folder of
// its own with a device id of its own (both run on this one machine).

#include "tests/app/AppTestSupport.h"

#include "app/AutoPlayer.h"
#include "app/ServerTransport.h"
#include "core/Convert.h"
#include <nlohmann/json.hpp>
#include "tests/support/TestServer.h"
#include "ui/AccountResolver.h"

#include <gtest/gtest.h>

using namespace apptest;
using Pellix::Dict;

namespace {

constexpr const char* kResolverColumns = "PopupsCanvas/AccountResolver/Panel/Columns/";
constexpr const char* kConfirm = "PopupsCanvas/ConfirmCancelPopup/Panel/Buttons/ConfirmButton";

struct Device {
    fs::path dir;
    std::string id;  // 22 URL-safe characters
};

class AccountSync : public ::testing::Test {
protected:
    void SetUp() override {
        server.start();
        // A server without the account endpoints cannot take part.
        if (server.put("/api/clientdata/resolve?deviceid=probexxxxxxxxxxxxxxxxx&accountid=probeaccountxxxxxxxxxx", "{}").status == 404)
            GTEST_SKIP() << "this tesra-server has no account endpoints";
        Tesra::Settings::current().serverUrl = server.baseUrl();
    }
    void TearDown() override { Tesra::Settings::current().serverUrl = Tesra::Settings().serverUrl; }

    Device device(const std::string& name) {
        std::string id = name;
        id.resize(22, 'x');
        return {freshDir("sync-" + name), id};
    }
    // The game started on the device's folder, speaking for that device.
    std::unique_ptr<Game> start(const Device& dev) {
        auto g = std::make_unique<Game>(dev.dir);
        Pellix::AccountManager::ServerSetup s;
        s.endpoint = server.baseUrl();
        s.deviceId = dev.id;
        s.clientVersion = 53;
        s.put = Tesra::ServerTransport::Put(g->app().gameObject().tasks());
        g->app().Account().SetServer(std::move(s));
        return g;
    }
    // Starts, lets the loading screen finish (resolution included).
    std::unique_ptr<Game> run(const Device& dev) {
        auto g = start(dev);
        g->load();
        settle(*g);
        return g;
    }
    // Frames until no account request is out.
    void settle(Game& g) {
        g.d().waitUntil("the account requests", [&] {
            return !g.app().Account().SyncInProgress() && g.app().gameObject().tasks().count() == 0;
        });
        g.d().seconds(0.2);
    }
    void play(Game& g, int levels) {
        auto& player = g.app().gameObject().addComponent<AutoPlayer>();
        player.levels = levels;
        g.d().waitUntil("the levels", [&] { return player.Solved() >= levels || !player.Problem().empty(); }, 120);
        ASSERT_EQ(player.Problem(), "");
        settle(g);
    }
    // The copy the server holds as the device's.
    Dict serverCopy(const Device& dev) {
        auto r = server.put("/api/clientdata/viewdoc?deviceid=" + dev.id, R"({"nested":true})");
        return Dict(r.body);
    }
    Dict local(const Device& dev) { return Dict(readAll(dev.dir / "Account")); }
    // The account as the server keeps it (its version rises with every change
    // of the current copy).
    nlohmann::json serverAccount(const std::string& accountId) {
        const auto r = server.admin({"account", "show", accountId});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return nlohmann::json::parse(r.output, nullptr, false);
    }
    // The account requests the server has answered with 200 so far.
    size_t answered(const std::string& op) {
        const std::string log = server.log(), line = "PUT /api/clientdata/" + op + " 200";
        size_t n = 0;
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
        return n;
    }

    void diverge(const Device& a, const Device& b, std::unique_ptr<Game>& onB);
    void keep(Game& g, const std::string& column);
    void expectSameDocument(const Device& a, const Device& b, int apex);

    engine::testing::TestServer server;
};

TEST_F(AccountSync, FiveLevelsOnlineReachTheServerAsTheyAreHere) {
    Device a = device("A");
    {
        auto g = run(a);
        play(*g, 5);
        g->app().TesraAccount().SyncWithServer(false);
        settle(*g);
    }
    const Dict here = local(a), there = serverCopy(a);
    for (const char* key : {"progression.level", "progression.apex", "funds.gold", "funds.brainpower", "_aid"})
        EXPECT_EQ(Pellix::Convert::jsonEncode(there.getValue(key)), Pellix::Convert::jsonEncode(here.getValue(key))) << key;
    EXPECT_EQ(here.getValue<int>("progression.apex", 0), 5);
    // Every sync the server took changed its copy: nothing was sent twice.
    const auto account = serverAccount(here.getValue<std::string>("_aid", ""));
    EXPECT_EQ(account["version"].get<size_t>(), answered("syncdoc")) << server.log();
}

TEST_F(AccountSync, OfflineChangesReachTheServerOnceWhenItIsBack) {
    Device a = device("A");
    { run(a); }
    server.stop();
    {
        auto g = run(a);  // offline: resolution fails, play goes on
        EXPECT_FALSE(g->app().Account().IsResolved());
        play(*g, 2);
    }
    const std::string aid = local(a).getValue<std::string>("_aid", "");
    const auto versionBefore = serverAccount(aid)["version"].get<int>();
    const size_t syncsBefore = answered("syncdoc");
    server.start();
    {
        auto g = run(a);
        EXPECT_TRUE(g->app().Account().IsResolved());
        EXPECT_TRUE(g->app().Account().InProgress().isEmpty());
        EXPECT_TRUE(g->app().Account().Unsynced().empty());
    }
    const Dict here = local(a), there = serverCopy(a);
    EXPECT_EQ(there.getValue<int>("progression.apex", -1), 2);
    EXPECT_EQ(there.getValue<int>("funds.brainpower", -1), here.getValue<int>("funds.brainpower", -2));
    // The offline keys went in one request, which changed the server's copy
    // once; none followed with the same keys.
    EXPECT_EQ(answered("syncdoc") - syncsBefore, 1u) << server.log();
    EXPECT_EQ(serverAccount(aid)["version"].get<int>() - versionBefore, 1);
}

// A second device takes A's copy on its first start without a question; then
// both play apart while the server is away, A syncs first, and B's next start
// finds the conflict: the popup comes up over the loading screen, which waits
// for it. Returns with B's popup open (B still running in `b`).
void AccountSync::diverge(const Device& a, const Device& b, std::unique_ptr<Game>& onB) {
    const std::string link = "tesra-link-1";
    {
        auto g = run(a);
        g->app().Account().LinkID(link);
        g->app().TesraAccount().ResolveAccount(true);
        settle(*g);
        play(*g, 3);
    }
    const Dict fromA = local(a);
    std::ofstream(b.dir / "Account") << R"({"_aid":"BBBBBBBBBBBBBBBBBBBBBB","_pid":"PPPPPPPPPPPPPPPPPPPPPP","_dob":1767225600,"_lid":")"
                                     << link << R"(","funds":{"gold":210,"brainpower":0},"progression":{"level":0}})";
    {
        auto g = run(b);
        EXPECT_FALSE(AccountResolver::Window());
        EXPECT_EQ(g->app().Account().AccountID(), fromA.getValue<std::string>("_aid", ""));
        EXPECT_EQ(g->app().Account().GetValue<int>("progression.apex", 0), 3);
    }
    server.stop();
    { auto g = run(a); play(*g, 1); }
    { auto g = run(b); play(*g, 2); }
    server.start();
    { run(a); }
    onB = start(b);
    onB->d().waitUntil("the conflict popup", [] { return AccountResolver::Window() != nullptr; });
    onB->d().seconds(0.5);
    EXPECT_FALSE(onB->loading().Completed());
    EXPECT_EQ(AccountResolver::Window()->Cloud().level, 5);
    EXPECT_EQ(AccountResolver::Window()->Local().level, 6);
}

// Presses one of the popup's keep buttons ("Local" or "Cloud"), confirms when
// asked, and lets the game go on to the title.
void AccountSync::keep(Game& g, const std::string& column) {
    g.d().click(std::string(kResolverColumns) + column + "/KeepButton");
    g.d().seconds(0.5);
    if (g.d().exists(kConfirm)) {
        g.d().click(kConfirm);
        g.d().seconds(0.5);
    }
    g.d().waitUntil("the popup to close", [] { return AccountResolver::Window() == nullptr; });
    g.load();
    settle(g);
}

void AccountSync::expectSameDocument(const Device& a, const Device& b, int apex) {
    const Dict da = local(a), db = local(b);
    for (const char* key : {"progression.apex", "progression.level", "funds.gold", "funds.brainpower", "_aid"})
        EXPECT_EQ(Pellix::Convert::jsonEncode(da.getValue(key)), Pellix::Convert::jsonEncode(db.getValue(key))) << key;
    EXPECT_EQ(db.getValue<int>("progression.apex", 0), apex);
}

TEST_F(AccountSync, TakingTheCloudCopyLeadsBothDevicesToOneDocument) {
    Device a = device("A"), b = device("B");
    {
        std::unique_ptr<Game> g;
        diverge(a, b, g);
        keep(*g, "Cloud");  // behind here: the player confirms
    }
    { auto g = run(a); EXPECT_FALSE(AccountResolver::Window()); }
    { auto g = run(b); EXPECT_FALSE(AccountResolver::Window()); }
    expectSameDocument(a, b, 4);
}

// B keeps its own copy: it becomes the server's current one. A's copy is
// then the stale one, so A's next start finds the conflict the other way
// round and asks its player; taking the cloud copy there (B's) leaves both
// with B's progress.
TEST_F(AccountSync, KeepingThisDevicesCopyLeadsBothDevicesToOneDocument) {
    Device a = device("A"), b = device("B");
    {
        std::unique_ptr<Game> g;
        diverge(a, b, g);
        keep(*g, "Local");
        EXPECT_TRUE(g->app().Account().IsResolved());
    }
    const std::string aid = local(b).getValue<std::string>("_aid", "");
    EXPECT_EQ(serverAccount(aid)["current_device"], b.id);
    EXPECT_EQ(serverCopy(b).getValue<int>("progression.apex", 0), 5);
    {
        auto g = start(a);
        g->d().waitUntil("the conflict popup on A", [] { return AccountResolver::Window() != nullptr; });
        g->d().seconds(0.5);
        EXPECT_EQ(AccountResolver::Window()->Cloud().level, 6);
        EXPECT_EQ(AccountResolver::Window()->Local().level, 5);
        keep(*g, "Cloud");
    }
    { auto g = run(b); EXPECT_FALSE(AccountResolver::Window()); }
    { auto g = run(a); EXPECT_FALSE(AccountResolver::Window()); }
    expectSameDocument(a, b, 5);
    EXPECT_EQ(answered("conflict"), 2u) << "one choice on each device, no more";
}

} // namespace
