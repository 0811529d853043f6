// The account against a real tesra-server on a loopback port: a player's
// progress reaches the server, offline changes follow when it is back, a
// second device takes the cloud copy, and two devices that played apart
// settle their conflict through the popup. Each device is a data folder of
// its own with a device id of its own (both run on this one machine).

#include "tests/app/AppTestSupport.h"

#include "app/AutoPlayer.h"
#include "app/ServerTransport.h"
#include "core/Convert.h"
#include "tests/support/TestServer.h"
#include "ui/AccountResolver.h"

#include <gtest/gtest.h>

using namespace apptest;
using Pellix::Dict;

namespace {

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
}

TEST_F(AccountSync, ASecondDeviceTakesTheCloudCopyAndAConflictIsSettledByThePlayer) {
    Device a = device("A"), b = device("B");
    const std::string link = "tesra-link-1";
    {
        auto g = run(a);
        g->app().Account().LinkID(link);
        g->app().TesraAccount().ResolveAccount(true);
        settle(*g);
        play(*g, 3);
    }
    // A fresh install linked to the same player: no question, A's progress.
    const Dict fromA = local(a);
    std::ofstream(b.dir / "Account") << R"({"_aid":"BBBBBBBBBBBBBBBBBBBBBB","_pid":"PPPPPPPPPPPPPPPPPPPPPP","_dob":1767225600,"_lid":")"
                                     << link << R"(","funds":{"gold":210,"brainpower":0},"progression":{"level":0}})";
    {
        auto g = run(b);
        EXPECT_FALSE(AccountResolver::Window());
        EXPECT_EQ(g->app().Account().AccountID(), fromA.getValue<std::string>("_aid", ""));
        EXPECT_EQ(g->app().Account().GetValue<int>("progression.apex", 0), 3);
    }
    // Both play apart while the server is away; B comes back second.
    server.stop();
    { auto g = run(a); play(*g, 1); }
    { auto g = run(b); play(*g, 2); }
    server.start();
    { run(a); }
    {
        // The popup comes up over the loading screen, which waits for it.
        auto g = start(b);
        g->d().waitUntil("the conflict popup", [] { return AccountResolver::Window() != nullptr; });
        g->d().seconds(0.5);
        EXPECT_FALSE(g->loading().Completed());
        AccountResolver* r = AccountResolver::Window();
        EXPECT_EQ(r->Cloud().level, 5);
        EXPECT_EQ(r->Local().level, 6);
        r->onCloudChosen();  // behind here: the player confirms
        g->d().seconds(0.5);
        g->d().click("PopupsCanvas/ConfirmCancelPopup/Panel/Buttons/ConfirmButton");
        g->d().seconds(0.5);
        g->load();
        settle(*g);
        EXPECT_FALSE(AccountResolver::Window());
    }
    { run(a); }
    { run(b); }
    const Dict da = local(a), db = local(b);
    for (const char* key : {"progression.apex", "funds.gold", "funds.brainpower", "_aid"})
        EXPECT_EQ(Pellix::Convert::jsonEncode(da.getValue(key)), Pellix::Convert::jsonEncode(db.getValue(key))) << key;
    EXPECT_EQ(db.getValue<int>("progression.apex", 0), 4);
}

} // namespace
