// The offers the game makes on its own, on the real game: the membership
// offer at every fourth title screen and at puzzle starts, the introductory
// sale after the results' Play (and again on resume at most every four
// hours), never over another popup or a tutorial step, and the
// rate-the-game popup's store link and feedback question.

#include "EconomyGame.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include "account/ContactSupport.h"
#include "app/Settings.h"
#include "core/LocalStorage.h"
#include "economy/OfferPopups.h"
#include "economy/PopupScheduler.h"
#include "economy/StoreItemData.h"

using econtest::EconomyGame;
using econtest::writePlayer;

namespace {

constexpr const char* MEMBERSHIP = "PopupsCanvas/BuySubscriptionPopup";
constexpr const char* SALE = "PopupsCanvas/SalePopup";

class OffersGame : public EconomyGame {
public:
    // Tests start without the game's own offers; these are about them.
    explicit OffersGame(const std::filesystem::path& data) : EconomyGame(data) { Tesra::Settings::current().offers = true; }
    ~OffersGame() { Tesra::Settings::current().offers = false; }
    PopupScheduler& offers() { return app().PopupScheduler; }
    int popups() { return PopupManager::Find(d().world())->PopupCount; }
    void closeTop() {
        if (PopupWindow* top = PopupManager::Find(d().world())->TopmostPopup()) top->actuallyClosePopup();
        d().frame(2);
    }
    void titleAgain() {
        app().LevelMgr.LoadTitleScreen();
        d().seconds(2);
    }
};

TEST(Offers, TheMembershipIsOfferedAtEveryFourthTitleScreenAndAtEveryThirdLevelOnce) {
    const auto data = apptest::freshDir("offer-member");
    writePlayer(data, 12, 40);
    OffersGame g(data);
    g.start();  // title screen load 1
    for (int load = 2; load <= 3; ++load) {
        EXPECT_FALSE(g.d().exists(MEMBERSHIP)) << load - 1;
        g.titleAgain();
    }
    EXPECT_FALSE(g.d().exists(MEMBERSHIP));
    g.titleAgain();  // the 4th
    ASSERT_TRUE(g.d().exists(MEMBERSHIP));
    EXPECT_EQ(Pellix::LocalStorage::GetPreferenceString("subscriptionPopupCounter").value_or(""), "0");
    g.closeTop();

    // At a puzzle start: level 12 once, 13 never (not a multiple of 3), 15;
    // levels up to 11 never; and not over another popup.
    struct Case {
        int level;
        bool shown;
    } cases[] = {{12, true}, {12, false}, {13, false}, {9, false}, {15, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        EXPECT_EQ(g.offers().ShowBuySubscriptionPopup(false, c.level, false), c.shown);
        EXPECT_EQ(g.popups(), c.shown ? 1 : 0);
        g.closeTop();
    }
    PopupManager::Find(g.d().world())->ShowStorePopup();
    g.d().frame(2);
    EXPECT_FALSE(g.offers().ShowBuySubscriptionPopup(false, 18, false)) << "never two popups at once";
    EXPECT_EQ(g.popups(), 1);
    g.closeTop();
    // A member is offered nothing unless asked.
    g.account().SetValue("meta.subscription_active", Pellix::Value(1), nullptr);
    EXPECT_FALSE(g.offers().ShowBuySubscriptionPopup(false, 21, false));
    EXPECT_TRUE(g.offers().ShowBuySubscriptionPopup(false, 1, true));
}

TEST(Offers, TheIntroductorySaleStartsAfterTheResultsPlayAndReturnsOnResumeAtMostEveryFourHours) {
    const auto data = apptest::freshDir("offer-sale");
    writePlayer(data, 14, 40);
    OffersGame g(data);
    g.start();
    EXPECT_FALSE(g.d().exists(SALE)) << "no running sale at the first title screen";
    const StoreItemData* sale = StoreData::allStoreItemsBySku().at("tesra_sale_03");
    EXPECT_FALSE(StoreItemData::SaleIsActivated(sale));
    // The results screen's Play; no interstitial loads here, so the sale comes.
    g.toPuzzle();
    g.solve();
    g.waitFor("ResultsDone");
    g.d().click(apptest::Game::RESULTS_PLAY);
    g.d().frame(3);
    ASSERT_TRUE(g.d().exists(SALE));
    EXPECT_TRUE(StoreItemData::SaleIsActivated(sale));
    EXPECT_EQ(g.d().text(std::string(SALE) + "/BackgroundDarken/Panel/Title"), "Introductory offer");
    EXPECT_EQ(g.d().text(std::string(SALE) + "/BackgroundDarken/Panel/BuyButton/Text"), "$2.99");
    g.d().frame(31);
    EXPECT_EQ(g.d().text(std::string(SALE) + "/BackgroundDarken/Panel/Expiration"), "2 days");
    g.closeTop();

    auto resume = [&] {
        SDL_Event e{};
        e.type = SDL_APP_WILLENTERBACKGROUND;
        g.d().engine().handleEvent(e);
        e.type = SDL_APP_DIDENTERFOREGROUND;
        g.d().engine().handleEvent(e);
        g.d().frame(3);
    };
    resume();
    EXPECT_TRUE(g.d().exists(SALE)) << "the running sale on resume";
    g.closeTop();
    resume();
    EXPECT_FALSE(g.d().exists(SALE)) << "not again within four hours";
    g.d().clock().setWallClock(g.d().clock().wallClock() + PopupScheduler::POPUP_REFRESH_TIME_SECONDS + 1);
    resume();
    EXPECT_TRUE(g.d().exists(SALE)) << "again after four hours";
    EXPECT_EQ(g.popups(), 1) << "one popup at a time";
}

TEST(Offers, NothingIsOfferedOverATutorialStep) {
    const auto data = apptest::freshDir("offer-tutorial");
    Tesra::Settings::current().offers = true;
    apptest::Game g(data);  // a new player, with the packaged tutorial
    g.load();
    g.d().waitUntil("a tutorial step", [&] { return g.app().TutorialMgr.Busy(); });
    g.app().Account().SetValue("progression.level", Pellix::Value(14), nullptr);
    EXPECT_FALSE(g.app().PopupScheduler.ShowSalesPopup(false));
    EXPECT_FALSE(g.app().PopupScheduler.ShowBuySubscriptionPopup(false, 15, true)) << "not even when asked";
    EXPECT_EQ(PopupManager::Find(g.d().world())->PopupCount, 0);
    Tesra::Settings::current().offers = false;
}

// A returning player whose first title screen shows the daily button's step
// for the first time, and would be offered something there: the membership
// (the fourth title screen), or the running sale on a resume that came while
// the game was starting. The step shows; the offer waits for another time.
TEST(Offers, TheTitleScreensOfferGivesWayToATutorialStepDueThere) {
    constexpr double kNow = 1767268800;
    struct Case {
        const char* name;
        bool runningSale;
    } cases[] = {{"membership at the fourth title screen", false}, {"running sale, resumed while starting", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto data = apptest::freshDir("offer-title-tutorial");
        std::string extra = R"(,"tutorial":{"swipe":true,"bonus_word":true,"shuffle":true})";
        if (c.runningSale) extra += R"(,"sales":{"saleStart":{"tesra_sale_03":)" + std::to_string(kNow - 100) + "}}";
        writePlayer(data, 14, 40, extra);
        apptest::Game g(data);  // with the packaged tutorial
        g.d().clock().setWallClock(kNow);
        Tesra::Settings::current().offers = true;
        if (!c.runningSale) Pellix::LocalStorage::SavePreferenceString("subscriptionPopupCounter", "3");
        if (c.runningSale) {
            g.d().frame(2);
            SDL_Event e{};
            e.type = SDL_APP_WILLENTERBACKGROUND;
            g.d().engine().handleEvent(e);
            e.type = SDL_APP_DIDENTERFOREGROUND;
            g.d().engine().handleEvent(e);
            g.d().frame(3);
        }
        g.load();
        g.waitFor("Title");
        g.d().waitUntil("the daily button's step", [&] { return g.app().TutorialMgr.Busy(); });
        g.d().seconds(1);
        ASSERT_NE(g.app().TutorialMgr.Current(), nullptr);
        EXPECT_EQ(g.app().TutorialMgr.Current()->id, "daily_button");
        EXPECT_FALSE(g.d().exists(MEMBERSHIP));
        EXPECT_FALSE(g.d().exists(SALE));
        EXPECT_EQ(PopupManager::Find(g.d().world())->PopupCount, 0);
        Tesra::Settings::current().offers = false;
    }
}

TEST(Offers, RatingFourOpensTheStorePageAndThreeAsksForFeedbackBothPayFifty) {
    for (int rating : {4, 3}) {
        SCOPED_TRACE(rating);
        const auto data = apptest::freshDir("offer-rate");
        writePlayer(data, 23, 40);
        OffersGame g(data);
        std::vector<std::string> opened;
        g.offers().openUrl = [&](const std::string& url) {
            opened.push_back(url);
            return true;
        };
        g.offers().applicationId = "tesra desktop&x";
        g.start();
        ASSERT_NE(g.offers().ShowRateGamePopup(), nullptr);
        g.d().frame(2);
        g.d().click("PopupsCanvas/RateGamePopup/BackgroundDarken/Panel/Stars/Star" + std::to_string(rating));
        g.d().seconds(3);
        EXPECT_EQ(g.gold(), 90);
        EXPECT_EQ(g.account().GetValue<int>("meta.starRating", -1), rating);
        if (rating == 4) {
            ASSERT_EQ(opened.size(), 1u);
            EXPECT_EQ(opened[0], "https://tesra.example/app/details?id=tesra%20desktop%26x") << "the id is percent-encoded";
        } else {
            EXPECT_TRUE(opened.empty());
            ASSERT_TRUE(g.d().exists("PopupsCanvas/ConfirmCancelPopup"));
            EXPECT_EQ(g.d().text("PopupsCanvas/ConfirmCancelPopup/Panel/Ribbon/Title"), "Thanks");
            // "OK" writes to support: the player's mail client on a message
            // whose every field is percent-encoded.
            std::vector<std::string> mailed;
            ContactSupport::Install({&g.account(), 53, "help desk@tesra.example",
                                     [&](const std::string& url) {
                                         mailed.push_back(url);
                                         return true;
                                     },
                                     {}});
            g.account().SetValue("_lid", "x&cc=evil@example.com\r\nBcc: y", nullptr);
            g.d().click("PopupsCanvas/ConfirmCancelPopup/Panel/Buttons/ConfirmButton");
            g.d().seconds(1);
            ASSERT_EQ(mailed.size(), 1u);
            const std::string& url = mailed[0];
            EXPECT_EQ(url.rfind("mailto:help%20desk@tesra.example?subject=", 0), 0u) << url;
            for (char c : std::string("\r\n <>\"")) EXPECT_EQ(url.find(c), std::string::npos) << int(c);
            EXPECT_EQ(url.find("&cc="), std::string::npos) << url;
            EXPECT_NE(url.find("subject=Tesra%20feedback%20%28" + *g.account().AccountID()), std::string::npos) << url;
            EXPECT_TRUE(opened.empty()) << "the store page stays shut";
            EXPECT_FALSE(g.d().exists("PopupsCanvas/ConfirmCancelPopup"));
            ContactSupport::Uninstall();
        }
    }
}

} // namespace
