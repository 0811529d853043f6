// The client version check on the real game against a real tesra-server: the
// operator's `admin versions` reaches the title screen over the realtime
// feed; a current version above the client's shows the soft prompt, which
// the player may dismiss; a minimum above it stops the game with a popup
// that neither the back key nor a click past it gets rid of; lowering the
// minimum again lets the player go on. Each prompt opens the store page.

#include "tests/app/AppTestSupport.h"

#include "platform/UpdateController.h"
#include "tests/support/Artefacts.h"
#include "tests/support/TestServer.h"

#include <gtest/gtest.h>

using namespace apptest;

namespace {

constexpr const char* kSoft = "TitleScreen/ImageSafeScreen/SoftUpdate";
constexpr const char* kHard = "PopupsCanvas/UpdatePopup";

TEST(VersionCheck, TheServerAsksForAnUpdateSoftlyThenStopsTheGameUntilTheMinimumFalls) {
    engine::testing::TestServer server;
    server.start();
    Tesra::Settings::current().serverUrl = server.baseUrl();
    ASSERT_EQ(server.admin({"versions", "set", "--current", "60", "--appurl", "store.tesra.example/linux"}).exitCode, 0);

    const fs::path dir = freshDir("versions");
    writeAccount(dir, 5, 5);
    Game g(dir, {}, Game::Tutorials::None);
    g.load();
    g.waitFor("Title");
    std::vector<std::string> opened;
    UpdateController::Get()->openUrl = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };

    // Current 60 > 53: the soft prompt; the player dismisses it.
    g.d().waitUntil("the soft update prompt", [&] { return g.d().active(kSoft); });
    g.d().seconds(0.3);
    g.d().screenshot(engine::testing::artefactDir("platform") / "update-soft.png");
    g.d().click(std::string(kSoft) + "/Pill");
    ASSERT_EQ(opened, std::vector<std::string>{"https://store.tesra.example/linux"});
    g.d().click(std::string(kSoft) + "/Dismiss");
    g.d().frame();
    EXPECT_FALSE(g.d().active(kSoft));

    // Minimum 54 > 53: the hard stop, within a second of the command.
    ASSERT_EQ(server.admin({"versions", "set", "--min", "54"}).exitCode, 0);
    g.d().waitUntil("the hard update popup", [&] { return g.d().exists(kHard); }, 10);
    g.d().seconds(0.5);
    g.d().screenshot(engine::testing::artefactDir("platform") / "update-hard.png");
    EXPECT_THROW(g.d().click(Game::TITLE_PLAY), std::runtime_error) << "the popup takes the pointer";
    g.d().back();
    g.d().seconds(0.5);
    EXPECT_TRUE(g.d().exists(kHard)) << "the back key does not remove the hard stop";
    EXPECT_EQ(g.canvasState(), "Title");
    g.d().click(std::string(kHard) + "/Panel/UpdateButton");
    EXPECT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened.back(), "https://store.tesra.example/linux");

    // A second update while it shows adds no second popup.
    ASSERT_EQ(server.admin({"versions", "set", "--min", "55"}).exitCode, 0);
    g.d().seconds(1.5);
    int popups = 0;
    for (auto& c : g.d().world().require("PopupsCanvas").children())
        popups += c->name() == "UpdatePopup" && !c->destroyed();
    EXPECT_EQ(popups, 1);

    // The operator lowers the minimum (and the current version): both go.
    ASSERT_EQ(server.admin({"versions", "set", "--min", "50", "--current", "53"}).exitCode, 0);
    g.d().waitUntil("the hard update popup to go", [&] { return !g.d().exists(kHard); }, 10);
    EXPECT_FALSE(g.d().active(kSoft));
    g.d().click(Game::TITLE_PLAY);
    g.waitFor("Puzzle");
    Tesra::Settings::current().serverUrl = Tesra::Settings().serverUrl;
}

} // namespace
