// The Tesra ID sign-in on the real game against a real tesra-server: a
// player creates an ID from the settings popup on one computer, signs in with
// it on a second one (another data folder), settles the conflict by taking
// the cloud copy, and plays on with the first computer's progress; the
// settings popup shows the profile name. Bad input on the sheet is refused
// there with the rule's message and nothing is sent.

#include "tests/app/AppTestSupport.h"

#include "engine/device/Device.h"
#include "platform/TesraIdSheet.h"
#include "platform/TesraIdSignInAgain.h"
#include "puzzle/InterfaceMgr.h"
#include "puzzle/Letter.h"
#include "platform/TextField.h"
#include "tests/support/Artefacts.h"
#include "tests/support/TestServer.h"
#include "ui/AccountResolver.h"

#include <gtest/gtest.h>

using namespace apptest;

namespace {

constexpr const char* kSettings = "TitleScreen/ImageSafeScreen/GameLayout/Header/SettingsButton";
constexpr const char* kConnect = "PopupsCanvas/SettingsPopup/Panel/ConnectButton";
constexpr const char* kProfileName = "PopupsCanvas/SettingsPopup/Panel/Info/TesraID/Value";
constexpr const char* kSheet = "PopupsCanvas/TesraIdSheet/Panel/";

class TesraIdSignIn : public ::testing::Test {
protected:
    void SetUp() override {
        server.start();
        Tesra::Settings::current().serverUrl = server.baseUrl();
    }
    void TearDown() override {
        Tesra::Settings::current().serverUrl = Tesra::Settings().serverUrl;
        engine::Device::setMachineIdFile({});
    }

    // The game on the computer whose data folder is `dir` (each folder is a
    // computer of its own, with a machine id of its own).
    std::unique_ptr<Game> run(const fs::path& dir) {
        if (!fs::exists(dir / "machine-id"))
            std::ofstream(dir / "machine-id") << std::hash<std::string>{}(dir.string()) << "0123456789abcdef\n";
        engine::Device::setMachineIdFile(dir / "machine-id");
        auto g = std::make_unique<Game>(dir, engine::testing::Driver::Options{}, Game::Tutorials::None);
        g->load();
        // A new player starts in the first puzzle: back to the title screen.
        if (g->canvasState() != "Title") g->app().LevelMgr.LoadTitleScreen();
        g->waitFor("Title");
        settle(*g);
        return g;
    }
    void settle(Game& g) {
        g.d().waitUntil("the account requests", [&] {
            return !g.app().Account().SyncInProgress() && !g.app().Account().ResolveInProgress() &&
                   g.app().gameObject().tasks().count() == 0;
        });
        g.d().seconds(0.3);
    }
    void openSettings(Game& g) {
        g.d().click(kSettings);
        g.d().seconds(0.5);
    }
    // Settings, the connect button, then the sheet filled in as a player types.
    void fillSheet(Game& g, const std::string& name, const std::string& password) {
        openSettings(g);
        g.d().click(kConnect);
        g.d().seconds(0.5);
        ASSERT_NE(TesraIdSheet::Current(), nullptr);
        g.d().click(std::string(kSheet) + "NameField");
        g.d().type(name);
        g.d().click(std::string(kSheet) + "PasswordField");
        g.d().type(password);
        g.d().frame();
    }
    void signIn(Game& g, const std::string& name, const std::string& password, bool create) {
        fillSheet(g, name, password);
        g.d().click(std::string(kSheet) + (create ? "Buttons/CreateButton" : "Buttons/SignInButton"));
        g.d().waitUntil("the sign-in", [&] { return g.app().PellixFB().IsLoggedIn(); });
        g.d().seconds(0.6);
    }

    engine::testing::TestServer server;
};

TEST_F(TesraIdSignIn, ASecondComputerSignedInWithTheSameIdGetsTheFirstOnesProgress) {
    const fs::path a = freshDir("tid-a"), b = freshDir("tid-b");
    std::string aid;
    {
        auto g = run(a);
        // What the player reached here (sent with the next sync).
        g->app().Account().SetValue("progression.apex", 7, nullptr);
        g->app().Account().SetValue("funds.brainpower", 12, nullptr);
        signIn(*g, "Wordsmith", "correct horse", true);
        settle(*g);
        EXPECT_EQ(g->app().Account().LinkID(), g->app().PellixFB().UserID());
        aid = g->app().Account().AccountID().value_or("");
        // The settings popup names the player's ID.
        openSettings(*g);
        EXPECT_EQ(g->d().text(kProfileName), "Wordsmith");
        EXPECT_EQ(g->d().text(std::string(kConnect) + "/Label"), "Sign Out Of Tesra ID");
        g->d().screenshot(engine::testing::artefactDir("platform") / "settings-signed-in.png");
    }
    {
        auto g = run(b);
        EXPECT_NE(g->app().Account().AccountID().value_or(""), aid);
        openSettings(*g);
        EXPECT_EQ(g->d().text(kProfileName), "Not signed in");
        g->d().click("PopupsCanvas/SettingsPopup/Panel/CloseButton");
        g->d().seconds(0.5);
        signIn(*g, "wordsmith", "correct horse", false);
        // This computer has its own (new) progress: the player chooses.
        g->d().waitUntil("the conflict popup", [] { return AccountResolver::Window() != nullptr; });
        g->d().seconds(0.5);
        AccountResolver::Window()->onCloudChosen();
        g->d().seconds(0.5);
        if (g->d().exists("PopupsCanvas/ConfirmCancelPopup"))
            g->d().click("PopupsCanvas/ConfirmCancelPopup/Panel/Buttons/ConfirmButton");
        g->d().waitUntil("the cloud copy", [&] { return g->app().Account().AccountID().value_or("") == aid; });
        settle(*g);
        EXPECT_EQ(g->app().Account().GetValue<int>("progression.apex", 0), 7);
        EXPECT_EQ(g->app().Account().GetValue<int>("funds.brainpower", 0), 12);
        EXPECT_TRUE(g->app().Account().IsResolved());
    }
    // The session was kept: the next start is signed in, and linked.
    {
        auto g = run(b);
        EXPECT_TRUE(g->app().PellixFB().IsLoggedIn());
        EXPECT_TRUE(g->app().Account().IsResolved());
        EXPECT_EQ(g->app().Account().AccountID().value_or(""), aid);
    }
}

// The kept sign-in is lost while the account stays linked to the ID: the
// server refuses the account's requests, and the game asks for the sign-in
// once, saying why. The progress made meanwhile is kept and reaches the
// server once the player has signed in again.
TEST_F(TesraIdSignIn, ALostSignInAsksOnceToSignInAgainAndKeepsTheProgress) {
    const fs::path a = freshDir("tid-lost");
    std::string aid;
    {
        auto g = run(a);
        signIn(*g, "Wanderer", "correct horse", true);
        settle(*g);
        aid = g->app().Account().AccountID().value_or("");
    }
    fs::remove(a / Tesra::Sdk::TesraIdClient::SESSION_FILENAME);
    auto g = run(a);
    g->d().waitUntil("the sign-in sheet", [] { return TesraIdSheet::Current() != nullptr; });
    g->d().seconds(0.5);
    EXPECT_EQ(g->d().text(std::string(kSheet) + "Problem"), TesraIdSignInAgain::MESSAGE);
    g->d().screenshot(engine::testing::artefactDir("platform") / "sign-in-again.png");
    // Progress made while signed out stays on this computer.
    g->app().Account().SetValue("progression.apex", 9, nullptr);
    g->app().TesraAccount().SyncWithServer(false);
    settle(*g);
    EXPECT_EQ(g->app().Account().GetValue<int>("progression.apex", 0), 9);
    // Closed and refused again: the sheet is not shown a second time.
    g->d().click(std::string(kSheet) + "CloseButton");
    g->d().seconds(0.5);
    g->app().TesraAccount().SyncWithServer(false);
    settle(*g);
    EXPECT_EQ(TesraIdSheet::Current(), nullptr);
    EXPECT_FALSE(g->app().PellixFB().IsLoggedIn());
    g.reset();

    // The next start asks again; signing in sends the kept progress.
    g = run(a);
    g->d().waitUntil("the sign-in sheet", [] { return TesraIdSheet::Current() != nullptr; });
    g->d().seconds(0.5);
    g->d().click(std::string(kSheet) + "NameField");
    g->d().type("Wanderer");
    g->d().click(std::string(kSheet) + "PasswordField");
    g->d().type("correct horse");
    g->d().click(std::string(kSheet) + "Buttons/SignInButton");
    g->d().waitUntil("the sign-in", [&] { return g->app().PellixFB().IsLoggedIn(); });
    settle(*g);
    g->app().TesraAccount().SyncWithServer(false);
    settle(*g);
    EXPECT_EQ(g->app().Account().AccountID().value_or(""), aid);
    EXPECT_TRUE(g->app().Account().Unsynced().empty());
    const auto shown = server.admin({"account", "show", aid});
    ASSERT_EQ(shown.exitCode, 0) << shown.output;
    const auto doc = nlohmann::json::parse(shown.output.substr(shown.output.find('{')), nullptr, false);
    const auto& copy = doc["current_copy"];
    EXPECT_EQ(copy.contains("progression.apex") ? copy["progression.apex"] : copy["progression"]["apex"], 9)
        << shown.output.substr(0, 2000);
}

// Typing on the sign-in sheet over a puzzle fills the field; the wheel
// behind it spells nothing.
TEST_F(TesraIdSignIn, TypingOnTheSheetOverAPuzzleGoesToTheSheetNotTheWheel) {
    const fs::path a = freshDir("tid-typing");
    writeAccount(a, 4, 4);
    auto g = run(a);
    g->d().click(Game::TITLE_PLAY);
    g->waitFor("Puzzle");
    g->d().seconds(1);
    g->app().PellixFB().Authenticate([](bool, const std::string&) {});
    g->d().seconds(0.5);
    ASSERT_NE(TesraIdSheet::Current(), nullptr);
    // The name field has the keyboard as the sheet opens.
    std::string letters;
    for (Letter* l : g->wheel().ActiveLetters()) letters += l->GetLetterType();
    ASSERT_FALSE(letters.empty());
    g->d().type(letters);
    g->d().frame();
    EXPECT_EQ(TesraIdSheet::Current()->nameField->Value(), letters);
    EXPECT_EQ(g->wheel().GetCurrentWord(), "");
    g->d().click(std::string(kSheet) + "CloseButton");
    g->d().seconds(0.5);
    // With the sheet gone the keyboard spells on the wheel again.
    g->d().type(letters.substr(0, 1));
    EXPECT_EQ(g->wheel().GetCurrentWord().size(), 1u);
}

TEST_F(TesraIdSignIn, BadInputStaysOnTheSheetWithTheRuleAndNothingIsStored) {
    const fs::path a = freshDir("tid-bad");
    writeAccount(a, 4, 4);
    auto g = run(a);
    const struct {
        std::string name, password;
        const char* says;
    } cases[] = {
        {"Al", "long enough", "3 to 24 characters"},
        {std::string(2000, 'n'), "long enough", "3 to 24 characters"},
        {"Alice", "short", "8 to 128 characters"},
    };
    for (const auto& c : cases) {
        fillSheet(*g, c.name, c.password);
        g->d().click(std::string(kSheet) + "Buttons/CreateButton");
        g->d().seconds(0.3);
        EXPECT_NE(g->d().text(std::string(kSheet) + "Problem").find(c.says), std::string::npos)
            << g->d().text(std::string(kSheet) + "Problem");
        g->d().click(std::string(kSheet) + "CloseButton");
        g->d().seconds(0.5);
        g->d().click("PopupsCanvas/SettingsPopup/Panel/CloseButton");
        g->d().seconds(0.5);
    }
    EXPECT_FALSE(g->app().PellixFB().IsLoggedIn());
    EXPECT_FALSE(fs::exists(a / Tesra::Sdk::TesraIdClient::SESSION_FILENAME));
    // Control characters never reach the field.
    fillSheet(*g, "Ali\x01\x7f" "ce", "long enough");
    EXPECT_EQ(TesraIdSheet::Current()->nameField->Value(), "Alice");
}

} // namespace
