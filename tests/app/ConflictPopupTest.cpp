// The account conflict popup on the real game: both copies side by side, the
// confirmation when the chosen copy is behind, and the choice sent to the
// server (a scripted transport stands in for it here; the end-to-end tests
// use the real one).

#include "tests/app/AppTestSupport.h"

#include <deque>

#include "core/Convert.h"
#include "tests/support/Artefacts.h"
#include "ui/AccountResolver.h"
#include "ui/ConfirmCancelPopup.h"
#include "tutorial/TutorialMgr.h"

#include <gtest/gtest.h>

using namespace apptest;
using Pellix::AccountManager;

namespace {

constexpr const char* kPanel = "PopupsCanvas/AccountResolver/Panel/Columns/";

struct Sent {
    std::string url;
    Pellix::Document body;
    std::function<void(const AccountManager::ServerReply&)> done;
};

// The account's requests go to `sent`, for the test to answer.
void holdRequests(Game& g, std::deque<Sent>& sent) {
    AccountManager::ServerSetup server;
    server.endpoint = "http://127.0.0.1:1";
    server.deviceId = "this-device";
    server.put = [&sent](const std::string& url, const Pellix::Document& body, auto done) {
        sent.push_back({url, body, std::move(done)});
    };
    g.app().Account().SetServer(std::move(server));
}

TEST(ConflictPopup, ShowsBothCopiesAndAsksBeforeTheCopyThatIsBehindIsKept) {
    fs::path dir = freshDir("conflict");
    writeAccount(dir, 5, 5);  // level 6 here, 500 coins
    Game g(dir);
    g.waitFor("Title");
    std::deque<Sent> sent;
    holdRequests(g, sent);

    const Pellix::Dict cloud(R"({"_aid":"AAAAAAAAAAAAAAAAAAAAAA","progression":{"level":9},"funds":{"gold":100,"brainpower":44},"_lut":1767225600})");
    AccountResolver* popup = AccountResolver::Create(g.d().world(), 7, "other-device", &cloud);
    ASSERT_NE(popup, nullptr);
    // A second call refills the one popup.
    EXPECT_EQ(AccountResolver::Create(g.d().world(), 7, "other-device", &cloud), popup);
    g.d().seconds(0.5);
    g.d().screenshot(engine::testing::artefactDir("account") / "conflict-popup.png");
    EXPECT_EQ(g.d().text(std::string(kPanel) + "Local/Level/Value"), "6");
    EXPECT_EQ(g.d().text(std::string(kPanel) + "Local/Coins/Value"), "500");
    EXPECT_EQ(g.d().text(std::string(kPanel) + "Cloud/Level/Value"), "10");
    EXPECT_EQ(g.d().text(std::string(kPanel) + "Cloud/BrainPower/Value"), "44");
    EXPECT_EQ(g.d().text(std::string(kPanel) + "Cloud/Coins/Value"), "100");
    EXPECT_FALSE(g.d().text(std::string(kPanel) + "Cloud/Date").empty());

    // This device is behind in level: the player is asked, naming what goes.
    g.d().click(std::string(kPanel) + "Local/KeepButton");
    g.d().seconds(0.5);
    ASSERT_TRUE(g.d().exists("PopupsCanvas/ConfirmCancelPopup"));
    EXPECT_EQ(g.d().text("PopupsCanvas/ConfirmCancelPopup/Panel/Ribbon/Title"), "ARE YOU SURE?");
    EXPECT_EQ(g.d().text("PopupsCanvas/ConfirmCancelPopup/Panel/Body"),
              "All progress for the following account will be lost:\n\nLevel 10\n100 Coins");
    g.d().screenshot(engine::testing::artefactDir("account") / "conflict-confirm.png");
    // Cancel: nothing is sent and both choices stay open.
    g.d().click("PopupsCanvas/ConfirmCancelPopup/Panel/Buttons/CancelButton");
    g.d().seconds(0.5);
    EXPECT_TRUE(sent.empty());
    ASSERT_EQ(AccountResolver::Window(), popup);

    // The cloud copy is ahead in level but behind in coins: asked as well.
    g.d().click(std::string(kPanel) + "Cloud/KeepButton");
    g.d().seconds(0.5);
    EXPECT_EQ(g.d().text("PopupsCanvas/ConfirmCancelPopup/Panel/Body"),
              "All progress for the following account will be lost:\n\nLevel 6\n500 Coins");
    g.d().click("PopupsCanvas/ConfirmCancelPopup/Panel/Buttons/CancelButton");
    g.d().seconds(0.5);

    // Keeping this device's copy after confirming sends it whole.
    g.d().click(std::string(kPanel) + "Local/KeepButton");
    g.d().seconds(0.5);
    g.d().click("PopupsCanvas/ConfirmCancelPopup/Panel/Buttons/ConfirmButton");
    g.d().seconds(0.5);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_NE(sent[0].url.find("/api/clientdata/conflict?deviceid=this-device&accountid="), std::string::npos);
    EXPECT_EQ(sent[0].body.get("choice").asInt(), 0);
    EXPECT_EQ(sent[0].body.get("conflict").asInt(), 7);
    EXPECT_EQ(Pellix::Dict(sent[0].body).getValue<int>("doc.funds.gold", 0), 500);
    EXPECT_TRUE(AccountResolver::Window());  // until the server has answered
    AccountManager::ServerReply ok;
    ok.failed = false;
    ok.body = R"({"result":"OK"})";
    sent[0].done(ok);
    g.d().seconds(0.6);
    EXPECT_FALSE(AccountResolver::Window());
    EXPECT_FALSE(g.d().exists("PopupsCanvas/AccountResolver"));
    EXPECT_TRUE(g.app().Account().IsResolved());
}

// A new player in the first level, the swipe step showing, takes a cloud copy
// that is ahead: the step ends, the copy replaces this one and the game goes
// back to the title (the board on screen was the old copy's).
TEST(ConflictPopup, TakingTheCloudCopyMidLevelEndsTheTutorialStepAndGoesToTheTitle) {
    fs::path dir = freshDir("conflict-tutorial");
    Game g(dir);
    g.load();
    g.waitFor("Puzzle");
    ::TutorialMgr& tutorial = g.app().TutorialMgr;
    g.d().waitUntil("the first step", [&] {
        return tutorial.Current() && tutorial.State() == ::TutorialMgr::Presentation::Shown;
    });
    const std::string step = tutorial.Current()->id;

    std::deque<Sent> sent;
    holdRequests(g, sent);
    const std::string cloud = R"({"_aid":"CCCCCCCCCCCCCCCCCCCCCC","_pid":"PPPPPPPPPPPPPPPPPPPPPP","_dob":1767225600,)"
                              R"("progression":{"level":9,"apex":9},"funds":{"gold":900,"brainpower":44},"_lut":1767225600})";
    const Pellix::Dict cloudDoc(cloud);
    ASSERT_NE(AccountResolver::Create(g.d().world(), 1, "other-device", &cloudDoc), nullptr);
    g.d().seconds(0.5);
    g.d().click(std::string(kPanel) + "Cloud/KeepButton");  // ahead in both: no question
    // The step goes before the server has answered (it waits for a swipe
    // that would never come otherwise).
    g.d().waitUntil("the step " + step + " to end", [&] { return tutorial.Current() == nullptr; }, 20);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].body.get("choice").asInt(), 1);
    AccountManager::ServerReply reply;
    reply.failed = false;
    reply.body = cloud;
    sent[0].done(reply);
    g.waitFor("Title");
    EXPECT_FALSE(AccountResolver::Window());
    EXPECT_EQ(g.app().Account().AccountID(), "CCCCCCCCCCCCCCCCCCCCCC");
    EXPECT_EQ(g.app().Account().GetValue<int>("progression.level", 0), 9);
    EXPECT_FALSE(tutorial.Busy());
}

} // namespace
