// Advertisements on the real game with the house ads: who qualifies for
// which ad, an interstitial between levels, the puzzle screen's video
// paying once (and nothing when closed early), the service's callbacks
// from its worker applied on the main thread after a pause, and failing
// ads and bad settings named in the log.

#include "EconomyGame.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <mutex>

#include "core/DateTimeUtils.h"
#include "core/Log.h"
#include "app/Settings.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/HitArea.h"
#include "tests/support/Artefacts.h"
#include "economy/AdScreens.h"
#include "economy/IronsourceManager.h"
#include "puzzle/BoardMgr.h"
#include "puzzle/Tile.h"
#include "tests/support/Wait.h"
#include "ui/ToastMgr.h"
#include "ui/UiServices.h"

using econtest::EconomyGame;
using econtest::telemetry;
using econtest::writePlayer;
using Tesra::Sdk::HouseAds;

namespace {

// Each test writes a player at a chosen level into a fresh folder, runs the game on it, and checks
// the account, the ad manager, the house ad service and the telemetry. An ad counts as open while
// a HouseAdScreen is found at the AD path. The service makes its reports away from the main thread
// and they wait as pending actions, so tests wait on CallbacksMade, Busy or PendingActions before
// checking what a report changes. Tests that need the banner running also switch on the global
// offers setting and switch it off at the end.
constexpr const char* AD = "AdsCanvas/HouseAdScreen";
constexpr const char* AD_CLOSE = "AdsCanvas/HouseAdScreen/CloseButton";
constexpr const char* VIDEO_BUTTON = "Puzzle/ImageSafeScreen/PanelPlayArea/RewardedVideoButton";

// The game with house ads that serve (tests start without them otherwise).
class AdsGame : public EconomyGame {
public:
    // The mode and the short load time are set after the game is built but before a test calls
    // start(), so they are in place when the game loads. 0.05 seconds keeps the waits for an ad
    // short.
    explicit AdsGame(const std::filesystem::path& data, HouseAds::Mode mode = HouseAds::Mode::Serve,
                     engine::testing::Driver::Options window = {})
        : EconomyGame(data, 1767268800, window) {
        app().HouseAds().SetMode(mode);
        app().HouseAds().loadSeconds = 0.05;
    }
    IronsourceManager& ads() { return app().Ironsource(); }
    HouseAds& house() { return app().HouseAds(); }
    // Looks the screen up again on each call and gives null when no ad is open. Tests use that
    // null as the sign that an ad has closed, so don't hold the pointer across a close.
    HouseAdScreen* screen() {
        engine::GameObject* o = d().world().find(AD);
        return o ? o->getComponent<HouseAdScreen>() : nullptr;
    }
    void waitForVideo() {
        // A loaded video is not enough for a click, because the button decides by itself when to
        // appear. The wait covers the manager's side and the frames after it cover the button's.
        d().waitUntil("a rewarded video", [&] { return ads().CanShowRewardedVideoAds("hud_placement"); });
        d().frame(101);  // the button looks again every 100 frames (or on the availability event)
    }
};

// Lines the game logs while it lives.
class LogLines {
public:
    LogLines() {
        // setHook hands back the hook it replaces, and each line is passed on to it, so other
        // listeners still get the log. The lock ends before that call, so the previous hook never
        // runs while the mutex is held.
        _previous = Pellix::Log::setHook([this](Pellix::Log::Level l, std::string_view line) {
            {
                std::lock_guard lock(_mutex);
                _lines += std::string(line) + "\n";
            }
            if (_previous) _previous(l, line);
        });
    }
    // The installed hook captures this object, so it must be gone before the members are. Nested
    // LogLines have to end in reverse order of creation for the right hook to come back.
    ~LogLines() { Pellix::Log::setHook(_previous); }
    std::string text() {
        std::lock_guard lock(_mutex);
        return _lines;
    }

private:
    Pellix::Log::Hook _previous;
    std::mutex _mutex;
    std::string _lines;
};

double now() { return Pellix::DateTimeUtils::GetLocalEpochTime().count(); }

TEST(Ads, WhoQualifiesForWhichAd) {
    const auto data = apptest::freshDir("ads-rules");
    writePlayer(data, 9, 40);
    AdsGame g(data);
    g.start();
    g.d().waitUntil("an interstitial", [&] { return g.house().IsInterstitialReady(); });
    // The rows sit on both sides of each limit: interstitials and the hud video start at level 10,
    // the banner at 15. Removed ads or a membership stop interstitials and banner but leave both
    // videos. A time of -1 is a cooldown that ended a second ago, 100 is one still running.
    struct Case {
        const char* what;
        int level, removeAds, member;
        double resumeRefreshIn;  // seconds from now of "sales.onResumeAdRefreshTime"
        double hudRefreshIn;     // of "sales.hudRewardedVideoRefreshTime"
        bool interstitial, onResume, banner, hudVideo, otherVideo;
    } cases[] = {
        {"level 9", 9, 0, 0, -1, -1, false, false, false, false, true},
        {"level 10", 10, 0, 0, -1, -1, true, true, false, true, true},
        {"level 14", 14, 0, 0, -1, -1, true, true, false, true, true},
        {"level 15", 15, 0, 0, -1, -1, true, true, true, true, true},
        {"ads removed", 20, 1, 0, -1, -1, false, false, false, true, true},
        {"member", 20, 0, 1, -1, -1, false, false, false, true, true},
        {"on-resume cooldown running", 20, 0, 0, 100, -1, true, false, true, true, true},
        {"video cooldown running", 20, 0, 0, -1, 100, true, true, true, false, true},
    };
    Pellix::AccountManager& acc = g.account();
    // All rows share one account, so each row writes all five values; one left out would carry
    // over from the row before.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        acc.SetValue("progression.level", Pellix::Value(c.level), nullptr);
        acc.SetValue("funds.remove_ads", Pellix::Value(c.removeAds), nullptr);
        acc.SetValue("meta.subscription_active", Pellix::Value(c.member), nullptr);
        acc.SetValue("sales.onResumeAdRefreshTime", Pellix::Value(now() + c.resumeRefreshIn), nullptr);
        acc.SetValue("sales.hudRewardedVideoRefreshTime", Pellix::Value(now() + c.hudRefreshIn), nullptr);
        EXPECT_EQ(g.ads().PlayerQualifiesForInterstitalAds(), c.interstitial);
        // The on-resume case needs both the general qualification and an expired cooldown. With
        // the refresh time 100 seconds ahead, the player still qualifies for interstitials but
        // this combined check is false.
        EXPECT_EQ(g.ads().PlayerQualifiesForInterstitalAds() && !g.ads().InterstitialPoppedUpRecently(true), c.onResume);
        EXPECT_FALSE(g.ads().InterstitialPoppedUpRecently(false)) << "the Play button's interstitials have no cooldown";
        EXPECT_EQ(g.ads().PlayerQualifiesForBannerAds(), c.banner);
        EXPECT_EQ(g.ads().PlayerQualifiesForRewardedVideoAds("hud_placement"), c.hudVideo);
        EXPECT_EQ(g.ads().PlayerQualifiesForRewardedVideoAds("unlimited_placement"), c.otherVideo);
    }
    // An on-resume interstitial starts the four-hour cooldown; the next is refused.
    acc.SetValue("sales.onResumeAdRefreshTime", Pellix::Value(0), nullptr);
    ASSERT_TRUE(g.ads().AttemptToShowInterstitialAd(true));
    EXPECT_NEAR(acc.GetValue<double>("sales.onResumeAdRefreshTime", 0), now() + 14400, 5);
    g.d().frame(2);
    ASSERT_NE(g.screen(), nullptr);
    // Just past the interstitial's five-second countdown, since the close button does nothing
    // before it ends.
    g.d().seconds(5.1);
    g.d().click(AD_CLOSE);
    // Another ad must be loaded first, or the refusal below could simply mean that none was ready.
    // The last call, without the on-resume flag, succeeds with that same ad and so shows that the
    // cooldown caused the refusal.
    g.d().waitUntil("the next interstitial", [&] { return g.house().IsInterstitialReady(); });
    EXPECT_FALSE(g.ads().AttemptToShowInterstitialAd(true));
    EXPECT_TRUE(g.ads().AttemptToShowInterstitialAd(false));
}

TEST(Ads, AnInterstitialShowsBetweenLevelsAndClosesOnlyAfterItsCountdown) {
    const auto data = apptest::freshDir("ads-inter");
    writePlayer(data, 10, 40);
    AdsGame g(data);
    g.start();
    g.toPuzzle();
    g.solve();
    g.waitFor("ResultsDone");
    g.d().waitUntil("an interstitial", [&] { return g.house().IsInterstitialReady(); });
    g.d().click(apptest::Game::RESULTS_PLAY);
    g.d().waitUntil("the house ad", [&] { return g.screen() != nullptr; });
    EXPECT_FALSE(g.screen()->Rewarded());
    EXPECT_EQ(g.d().text(std::string(AD) + "/Panel/Countdown"), "You can close this in 5");
    g.d().click(AD_CLOSE);
    g.d().frame();
    EXPECT_NE(g.screen(), nullptr) << "an interstitial stays until its countdown ran out";
    g.d().seconds(5.1);
    EXPECT_EQ(g.d().text(std::string(AD) + "/Panel/Countdown"), "Thanks for watching!");
    g.d().click(AD_CLOSE);
    g.d().frame();
    EXPECT_EQ(g.screen(), nullptr);
    g.waitFor("Puzzle");
    // The close is reported by the service and applied later on the main thread. Waiting for the
    // next ad and for an empty queue makes sure that handling is over before the telemetry and the
    // account are read.
    g.d().waitUntil("the close to be handled", [&] { return g.house().IsInterstitialReady() && g.ads().PendingActions() == 0; });
    g.d().frame(2);
    // Events may still be buffered, so they are flushed to the files before telemetry() reads
    // them.
    g.app().LogStream().Flush();
    EXPECT_NE(telemetry(data).find(R"("VideoAdSuccess")"), std::string::npos);
    EXPECT_NE(telemetry(data).find(R"("VideoAdType":"Interstitial")"), std::string::npos);
    // The fallback of -5 tells a stored 0 from a value that was never written.
    EXPECT_EQ(g.account().GetValue<int>("sales.adSalePopupAttempts", -5), 0) << "the first close counts as 0";
}

TEST(Ads, TheVideoButtonPaysFortyTimesItsMultiplierOnceWatchedAndNothingWhenClosedEarly) {
    const auto data = apptest::freshDir("ads-video");
    writePlayer(data, 12, 40);
    AdsGame g(data);
    g.start();
    g.toPuzzle();
    g.waitForVideo();
    ASSERT_TRUE(g.d().object(VIDEO_BUTTON).requireComponent<RewardedVideoButton>().Shown());
    EXPECT_EQ(g.d().text(std::string(VIDEO_BUTTON) + "/Multiplier/Text"), "x2");

    // Closed early: nothing.
    g.d().click(VIDEO_BUTTON);
    g.d().waitUntil("the video", [&] { return g.screen() != nullptr; });
    EXPECT_TRUE(g.screen()->Rewarded());
    EXPECT_EQ(g.d().text(std::string(AD) + "/Panel/Countdown"), "Reward in 15");
    // Ten of the fifteen seconds: unlike an interstitial, a rewarded video can be closed before
    // its countdown ends, at the cost of the reward.
    g.d().seconds(10);
    // Counted before the click, because an empty queue alone would also be true before the service
    // has reported the close.
    const int reports = g.house().CallbacksMade();
    g.d().click(AD_CLOSE);
    g.d().waitUntil("the close", [&] { return g.house().CallbacksMade() > reports && g.ads().PendingActions() == 0; });
    g.d().frame(3);
    EXPECT_EQ(g.gold(), 40);
    EXPECT_FALSE(g.ads().AttemptToShowInterstitialAd(false)) << "refused within a second of a rewarded video";

    // Watched to the end: 40 x 2, once, with coins from the button.
    g.waitForVideo();
    int coins = 0;
    // Sums the coins over all spawn events, so the check below holds whether they come in one
    // batch or several.
    g.app().FlyingGold()->OnCoinsSpawned.on(Pellix::EventBus<int>::Cb([&](const int& n) { coins += n; }));
    g.d().click(VIDEO_BUTTON);
    g.d().waitUntil("the video", [&] { return g.screen() != nullptr; });
    g.d().seconds(15.1);
    EXPECT_EQ(g.d().text(std::string(AD) + "/Panel/Countdown"), "Reward earned! Close to collect it.");
    g.d().click(AD_CLOSE);
    g.d().waitUntil("the reward", [&] { return g.gold() > 40; });
    // Keeps running after the first payment, so that a second grant would show up in the exact
    // gold check: 40 held plus 40 x 2 is 120, and paying twice would give 200.
    g.d().seconds(2);
    EXPECT_EQ(g.gold(), 40 + 80);
    EXPECT_GT(coins, 0);
    g.app().LogStream().Flush();
    const std::string events = telemetry(data);
    EXPECT_NE(events.find(R"("VideoAdType":"RewardedVideo","PlacementName":"hud_placement")"), std::string::npos) << events.substr(0, 1500);
    EXPECT_NE(events.find(R"("Context":"RewardedVideo:hud_placement")"), std::string::npos);
}

TEST(Ads, CallbacksArrivingWhileTheGameIsPausedAreAppliedOnResumeInOrder) {
    const auto data = apptest::freshDir("ads-pause");
    writePlayer(data, 12, 40);
    AdsGame g(data);
    g.start();
    g.toPuzzle();
    g.waitForVideo();
    g.d().click(VIDEO_BUTTON);
    g.d().waitUntil("the video", [&] { return g.screen() != nullptr; });
    g.d().seconds(15.1);
    // The reports from opening the video must be finished and applied first; otherwise they would
    // count towards the three expected after the close.
    g.d().waitUntil("the opening reports", [&] { return !g.house().Busy() && g.ads().PendingActions() == 0; });
    const int before = g.house().CallbacksMade();
    // Held before the close click, so the closing reports cannot be made until the game is paused.
    g.house().HoldReports(true);
    g.d().click(AD_CLOSE);
    SDL_Event e{};
    e.type = SDL_APP_WILLENTERBACKGROUND;
    g.d().engine().handleEvent(e);
    EXPECT_TRUE(g.d().engine().paused());
    EXPECT_TRUE(g.house().Paused()) << "the service heard of the pause";
    // The worker reports while the game is paused, when no frame runs: its
    // ended, rewarded and closed reports wait in the queue.
    g.house().HoldReports(false);
    // This is the free waitUntil, not the driver's, because the reports have to pile up without a
    // frame to apply them. Three more than before stand for ended, rewarded and closed.
    engine::testing::waitUntil("the worker's reports", [&] { return g.house().CallbacksMade() >= before + 3 && !g.house().Busy(); });
    EXPECT_GE(g.ads().PendingActions(), 2u) << "at least the rewarded and the closed report";
    EXPECT_EQ(g.gold(), 40);
    e.type = SDL_APP_DIDENTERFOREGROUND;
    g.d().engine().handleEvent(e);
    // A single frame must empty the whole queue, with the reward handled ahead of the close: 40
    // gold plus 80 gives 120.
    g.d().frame();
    // The reward came before the close: granted at that close, once.
    EXPECT_EQ(g.gold(), 120);
    EXPECT_EQ(g.ads().PendingActions(), 0u);
    g.d().seconds(1);
    EXPECT_EQ(g.gold(), 120);
}

// Every live button (and the wheel) under `root`, whose rectangle meets `band`.
std::vector<std::string> coveredButtons(engine::GameObject& root, const engine::Rect& band) {
    std::vector<std::string> covered;
    // Walks the tree depth first and carries the path along, so a failed comparison with the empty
    // list prints exactly which buttons are covered.
    std::function<void(engine::GameObject&, const std::string&)> walk = [&](engine::GameObject& o, const std::string& path) {
        // An inactive object ends the walk for its whole subtree, since nothing below it can be
        // pressed.
        if (!o.activeInHierarchy()) return;
        if (o.getComponent<engine::Button>() || o.getComponent<engine::HitArea>()) {
            const engine::Rect r = o.rect().worldBounds();
            // The comparisons are strict, so rectangles that only share an edge do not meet. A
            // button from y 850 to 900 is clear of a band starting at 900, but one reaching 901 is
            // covered.
            const bool meets = r.x < band.x + band.w && band.x < r.x + r.w && r.y < band.y + band.h && band.y < r.y + r.h;
            if (meets) covered.push_back(path);
        }
        for (const auto& c : o.children()) walk(*c, path + "/" + c->name());
    };
    walk(root, root.name());
    return covered;
}

TEST(Ads, TheBannerCoversNoButtonOfThePuzzleScreenAtAnyWindowSize) {
    struct Window {
        int width, height;
        const char* name;
    } windows[] = {{180, 320, "smallest"}, {540, 960, "default"}, {1440, 3200, "tall"}, {3840, 2160, "wide"}};
    for (const Window& w : windows) {
        SCOPED_TRACE(w.name);
        const auto data = apptest::freshDir("ads-banner");
        writePlayer(data, 16, 40);  // (15 would open the membership offer at the puzzle's start)
        AdsGame g(data, HouseAds::Mode::Serve, {w.width, w.height});
        Tesra::Settings::current().offers = true;  // the banner's eligibility
        g.start();
        g.toPuzzle();
        g.d().waitUntil("the banner", [&] { return g.house().BannerVisible(); });
        // The video button is only shown once a video is ready. Without this wait it would be
        // inactive and coveredButtons would skip it.
        g.waitForVideo();
        ASSERT_TRUE(g.d().active(VIDEO_BUTTON));
        // Rectangles are read straight after this, so the layout has to be current for this window
        // size.
        g.d().world().updateLayout();
        engine::GameObject& strip = g.d().object("AdsCanvas/HouseAdBanner/Strip");
        ASSERT_TRUE(strip.activeInHierarchy());
        // The same band is used again for the results screen below, where only the buttons have
        // changed.
        const engine::Rect band = strip.rect().worldBounds();
        EXPECT_NEAR(band.y + band.h, static_cast<float>(w.height), 1.0f) << "the strip sits on the window's bottom edge";
        EXPECT_EQ(coveredButtons(g.d().object("Puzzle"), band), std::vector<std::string>{});
        g.d().screenshot(engine::testing::artefactDir("ads") / (std::string("banner-puzzle-") + w.name + ".png"));
        // The results screen's buttons too.
        g.solve();
        g.waitFor("ResultsDone");
        g.d().world().updateLayout();
        EXPECT_TRUE(g.house().BannerVisible());
        EXPECT_EQ(coveredButtons(g.d().object("Puzzle"), band), std::vector<std::string>{});
        g.d().screenshot(engine::testing::artefactDir("ads") / (std::string("banner-results-") + w.name + ".png"));
        Tesra::Settings::current().offers = false;
    }
}

TEST(Ads, TheBannerWaitsUnderAPopupAndComesBackAfterIt) {
    const auto data = apptest::freshDir("ads-banner-popup");
    writePlayer(data, 16, 40);
    AdsGame g(data);
    Tesra::Settings::current().offers = true;  // the banner's eligibility
    g.start();
    g.d().waitUntil("the banner", [&] { return g.house().BannerVisible(); });
    // Opened and closed through the manager rather than by clicks, so only the banner's reaction
    // is tested. Fixed frame counts instead of waits also set a limit: hidden within two frames,
    // back within three.
    PopupManager::Find(g.d().world())->ShowStorePopup();
    g.d().frame(2);
    EXPECT_FALSE(g.house().BannerVisible()) << "no banner over a popup";
    PopupManager::Find(g.d().world())->TopmostPopup()->actuallyClosePopup();
    g.d().frame(3);
    EXPECT_TRUE(g.house().BannerVisible()) << "back once the popup is gone";
    Tesra::Settings::current().offers = false;
}

TEST(Ads, ANewAccountGivesTheServiceItsIdAndDropsWhatTheOldOneHad) {
    const auto data = apptest::freshDir("ads-reset");
    writePlayer(data, 16, 40);
    AdsGame g(data);
    Tesra::Settings::current().offers = true;  // the banner's eligibility
    g.start();
    // Kept as a copy, because starting a new account replaces the id it is compared with.
    const std::string before = *g.account().AccountID();
    g.d().waitUntil("the banner", [&] { return g.house().BannerVisible(); });
    EXPECT_EQ(g.house().UserId(), before);
    // A reward the service reported for the old player, not yet granted.
    g.ads().queuedAdRewards.push_back({"hud_placement", "funds.gold", 40});
    g.ads().mostRecentInterstitialOnResume = true;

    UiServices::Get()->startNewAccount();
    g.waitFor("Title");
    const std::string after = *g.account().AccountID();
    ASSERT_NE(after, before);
    EXPECT_EQ(g.house().UserId(), after);
    EXPECT_TRUE(g.ads().queuedAdRewards.empty());
    EXPECT_FALSE(g.ads().mostRecentInterstitialOnResume);
    g.d().frame(2);
    EXPECT_FALSE(g.house().BannerVisible()) << "a new player is below the banner's level";
    // Exactly the new account's starting gold: neither the old player's 40 nor the queued reward
    // has been carried over.
    EXPECT_EQ(g.gold(), 210);
    Tesra::Settings::current().offers = false;
}

TEST(Ads, FailingAdsAndBadSettingsAreNamedInTheLogAndShowNothing) {
    const auto data = apptest::freshDir("ads-fail");
    writePlayer(data, 12, 40);
    // Declared before the game, so it catches lines from the game's construction and is destroyed
    // after it.
    LogLines log;
    AdsGame g(data, HouseAds::Mode::Fail);
    // Set before start(), so the bad value is there when the game starts and is replaced by the
    // default checked below.
    g.ads().HUD_REWARDED_VIDEO_COOLDOWN_SECONDS = -5;
    g.start();
    g.toPuzzle();
    g.d().waitUntil("the failed loads", [&] { return g.house().CallbacksMade() >= 2 && !g.house().Busy(); });
    g.d().frame(101);
    EXPECT_NE(log.text().find("IronsourceManager: the setting HUD_REWARDED_VIDEO_COOLDOWN_SECONDS is -5, below 0; 86400 is used"),
              std::string::npos)
        << log.text();
    EXPECT_EQ(g.ads().HUD_REWARDED_VIDEO_COOLDOWN_SECONDS, 86400);
    EXPECT_FALSE(g.ads().AttemptToShowRewardedVideoAd("bonus_placement"));
    EXPECT_NE(log.text().find("IronsourceManager: unknown rewarded video placement \"bonus_placement\"; no video is shown"),
              std::string::npos);
    // Nothing loaded: no interstitial, the video button hidden and, when
    // pressed anyway, a toast.
    EXPECT_FALSE(g.ads().AttemptToShowInterstitialAd(false));
    EXPECT_FALSE(g.d().object(VIDEO_BUTTON).requireComponent<RewardedVideoButton>().Shown());
    // Called directly, because a hidden button cannot be reached with a click.
    g.d().object(VIDEO_BUTTON).requireComponent<RewardedVideoButton>().onClicked();
    g.d().frame(40);
    EXPECT_EQ(g.d().text("PopupsCanvas/Toast/Panel/Texts/Title"), RewardedVideoButton::UNABLE_TITLE);
    EXPECT_EQ(g.screen(), nullptr);
    g.app().LogStream().Flush();
    const std::string events = telemetry(data);
    EXPECT_NE(events.find(R"("VideoAdType":"InterstitialLoad","Error":"house ads are set to fail")"), std::string::npos)
        << events.substr(0, 1500);
}

} // namespace
