// The settings popup's help button on the real game: the packaged help
// articles, one after the other, and "Contact Us" opening the mail client
// on a message that carries the support information.

#include "tests/app/AppTestSupport.h"
#include "tests/platform/PlatformRecords.h"

#include <gtest/gtest.h>

#include "account/ContactSupport.h"
#include "platform/PellixHS.h"
#include "tests/support/Artefacts.h"

using namespace apptest;

// The installed opener stores each URL in a list instead of starting a mail client, so the test
// can read the message. The help callback hands the support document on to PellixHS, which shows
// the articles as question popups.
TEST(Support, TheHelpButtonShowsThePackagedArticlesAndContactUsMailsTheSupportInformation) {
    const auto articles = Pellix::PellixHS::Articles();
    // Both articles[0] and articles[1] are read below, so a shorter list has to stop the test
    // here.
    ASSERT_GE(articles.size(), 2u);
    EXPECT_EQ(articles[0].title, "How to play");

    const fs::path data = freshDir("support-articles");
    writeAccount(data, 4, 4);
    Game g(data, {}, Game::Tutorials::None);
    g.waitFor("Title");
    std::vector<std::string> opened;
    ContactSupport::Install({&g.app().Account(), 53, "support@tesra.example",
                             [&](const std::string& url) {
                                 opened.push_back(url);
                                 return true;
                             },
                             [](const Pellix::Document& info) { return Pellix::PellixHS::onShowFAQsClick(info); }});

    const std::string kButtons = "PopupsCanvas/ConfirmCancelPopup/Panel/Buttons/";
    // With no popup open this gives an empty one, so a title check fails plainly instead of
    // calling back() on an empty vector.
    auto top = [&] {
        const auto popups = platformtest::questionPopups(g);
        return popups.empty() ? platformtest::QuestionPopup{} : popups.back();
    };
    g.d().click("TitleScreen/ImageSafeScreen/GameLayout/Header/SettingsButton");
    g.d().seconds(0.6);
    g.d().click("PopupsCanvas/SettingsPopup/Panel/SupportButton");
    g.d().seconds(0.6);
    EXPECT_EQ(top().title, "How to play");
    // rfind with position 0 matches only at the start: the body must begin with the article, and
    // the counter, such as "(1 of 2)", may follow it.
    EXPECT_EQ(top().body.rfind(articles[0].body, 0), 0u);
    EXPECT_NE(top().body.find("(1 of " + std::to_string(articles.size()) + ")"), std::string::npos);
    g.d().screenshot(engine::testing::artefactDir("platform") / "help-article.png");
    EXPECT_TRUE(opened.empty());

    g.d().click(kButtons + "ConfirmButton");  // Next
    g.d().seconds(1);
    EXPECT_EQ(top().title, articles[1].title);
    g.d().click(kButtons + "CancelButton");  // Contact Us
    g.d().seconds(1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].rfind("mailto:support@tesra.example?subject=Tesra%20feedback%20%28AAAAAAAAAAAAAAAAAAAAAA%29", 0), 0u)
        << opened[0];
    // Percent-decoded, this reads "progression.level": 4.
    EXPECT_NE(opened[0].find("%22progression.level%22%3A%204"), std::string::npos) << opened[0];
    // The callbacks refer to the local list and to this game's account, so they are removed while
    // both still exist.
    ContactSupport::Uninstall();
}
