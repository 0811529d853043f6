// Friend invitations on the real game: the settings popup's invite button
// opens the popup, and each way of sending hands the desktop a URL whose
// values are all percent-encoded (the text's spaces, "!", "'", the line
// break and the link's "/" and ":"), then explains the reward.

#include "tests/app/AppTestSupport.h"

#include "core/PercentEncoding.h"
#include "platform/SocialServices.h"
#include "tests/support/Artefacts.h"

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

} // namespace
