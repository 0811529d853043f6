// Friend invitations on the real game: the settings popup's invite button
// opens the popup, and each way of sending hands the desktop a URL whose
// values are all percent-encoded (the text's spaces, "!", "'", the line
// break and the link's "/" and ":"), then explains the reward.

#include "tests/app/AppTestSupport.h"

#include "core/PercentEncoding.h"
#include "platform/SocialServices.h"
#include "platform/TextField.h"
#include "app/ServerTransport.h"
#include "core/Convert.h"
#include "tests/support/Artefacts.h"
#include "tests/support/TestServer.h"

#include <gtest/gtest.h>

using namespace apptest;

namespace {

constexpr const char* kInvite = "PopupsCanvas/InviteFriendsPopup/Panel/";

TEST(InviteFriends, MailAndTextMessageCarryTheInvitationWithEveryValueEncoded) {
    fs::path dir = freshDir("invite");
    writeAccount(dir, 20, 20);
    Game g(dir, {}, Game::Tutorials::None);
    g.load();
    g.waitFor("Title");
    std::vector<std::string> opened;
    SocialServices::Get()->openUrl = [&](const std::string& url) {
        opened.push_back(url);
        return true;
    };
    g.d().click("TitleScreen/ImageSafeScreen/GameLayout/Header/SettingsButton");
    g.d().seconds(0.5);
    g.d().click("PopupsCanvas/SettingsPopup/Panel/InviteButton");
    g.d().seconds(0.5);
    EXPECT_NE(g.d().text(std::string(kInvite) + "Body").find("Invite your friends to Tesra!"), std::string::npos);
    g.d().screenshot(engine::testing::artefactDir("platform") / "invite-friends.png");

    const std::string link = Tesra::Settings::current().serverUrl + "/friend/invite/BBBBBBBBBBBBBBBBBBBBBB";
    const std::string body = "Come play Tesra! It's a fun combination of word search and crosswords!\n" + link;
    g.d().click(std::string(kInvite) + "EmailButton");
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "mailto:?subject=Tesra&body=" + Pellix::PercentEncoding::encode(body));
    EXPECT_NE(opened[0].find("Come%20play%20Tesra%21%20It%27s"), std::string::npos);
    EXPECT_NE(opened[0].find("crosswords%21%0Ahttp%3A%2F%2F"), std::string::npos);
    EXPECT_EQ(opened[0].find_first_of(" \n'!&", std::string("mailto:?subject=Tesra&").size()), std::string::npos);
    g.d().seconds(0.5);
    EXPECT_EQ(g.d().text("PopupsCanvas/Toast/Panel/Texts/Body"),
              "You will get your reward when your friend uses your link and completes level 14.");

    g.d().click(std::string(kInvite) + "TextMessageButton");
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[1], "sms:?body=" + Pellix::PercentEncoding::encode(body));
}

// A friend's code typed in the popup is accepted by the game server once; a
// second use, even of another player's code, is refused with the reason.
TEST(InviteFriends, ACodeTypedInThePopupIsAcceptedOnceAndItsReplayRefusedWithAClearMessage) {
    engine::testing::TestServer server;
    server.start();
    Tesra::Settings::current().serverUrl = server.baseUrl();
    // Two players the server knows, each with a public id (their code).
    std::vector<std::string> codes;
    for (int i = 0; i < 2; ++i) {
        const std::string q = "?accountid=" + Pellix::Convert::compactGuid() + "&deviceid=" + Pellix::Convert::compactGuid();
        codes.push_back(Pellix::Convert::compactGuid());
        ASSERT_EQ(server.put("/api/clientdata/resolve" + q, "{}").status, 200);
        ASSERT_EQ(server.put("/api/clientdata/syncdoc" + q, nlohmann::json{{"doc", {{"_pid", codes.back()}}}, {"op", "update"}}.dump()).status, 200);
    }
    // A new player: the game uploads the new account, its public id with it.
    Game g(freshDir("invite-code"), {}, Game::Tutorials::None);
    g.load();
    if (g.canvasState() != "Title") g.app().LevelMgr.LoadTitleScreen();
    g.waitFor("Title");
    g.d().waitUntil("the account on the server", [&] {
        return !g.app().Account().SyncInProgress() && !g.app().Account().ResolveInProgress() &&
               g.app().gameObject().tasks().count() == 0;
    });
    g.d().click("TitleScreen/ImageSafeScreen/GameLayout/Header/SettingsButton");
    g.d().seconds(0.5);
    g.d().click("PopupsCanvas/SettingsPopup/Panel/InviteButton");
    g.d().seconds(0.5);
    const std::string own = g.app().Account().PublicID().value_or("");
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(g.d().text(std::string(kInvite) + "CodeText"), "Your invitation code: " + own);

    auto accept = [&](const std::string& typed) {
        g.d().click(std::string(kInvite) + "CodeField");
        g.d().type(typed);
        g.d().click(std::string(kInvite) + "AcceptButton");
        g.d().waitUntil("the server's answer", [&] {
            const std::string shown = g.d().text(std::string(kInvite) + "CodeStatus");
            return !shown.empty() && shown != "Sending the code...";
        });
        const std::string shown = g.d().text(std::string(kInvite) + "CodeStatus");
        g.d().object(std::string(kInvite) + "CodeField").requireComponent<TextField>().SetValue("");
        return shown;
    };
    EXPECT_EQ(accept(own), "That is your own invitation code.");
    EXPECT_EQ(accept("not a code"), "That is not an invitation code.");
    // The whole link pasted in counts as its code.
    EXPECT_EQ(accept(server.baseUrl() + "/friend/invite/" + codes[0]), Tesra::ServerTransport::ACCEPTED_TEXT);
    g.d().screenshot(engine::testing::artefactDir("platform") / "invite-code-accepted.png");
    EXPECT_EQ(accept(codes[0]), "You have already accepted an invitation.");
    EXPECT_EQ(accept(codes[1]), "You have already accepted an invitation.");
    Tesra::Settings::current().serverUrl = Tesra::Settings().serverUrl;
}

} // namespace
