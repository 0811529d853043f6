// Notifications on the real game, with a desktop notifier the test puts in
// (no notification daemon needed): the daily-reward reminder and its
// schedule across restarts, the push-settings log-in against a real
// tesra-server, the settings switch, a broken schedule file; and libnotify
// itself on a session without a notification service.

#include "tests/app/AppTestSupport.h"
#include "tests/platform/PlatformRecords.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include "app/PlatformServices.h"
#include "core/LocalStorage.h"
#include "economy/EconomyServices.h"
#include "engine/scene/ui/Toggle.h"
#include "platform/NotificationMgr.h"
#include "platform/Notifications.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/TestServer.h"

using namespace apptest;
using Tesra::Sdk::DesktopNotification;

namespace {

// What the desktop was asked to show and take away.
struct Desktop {
    // May be changed between games to play a desktop with or without a notification service.
    bool available = true;
    std::vector<DesktopNotification> shown;
    std::vector<int> closed;
};

class FakeNotifier : public Tesra::Sdk::Notifier {
public:
    explicit FakeNotifier(Desktop& d) : _d(d) {}
    bool Available() override { return _d.available; }
    bool Show(const DesktopNotification& n) override {
        // A refused notification is not recorded, so the shown list holds only what the desktop
        // accepted.
        if (!_d.available) return false;
        _d.shown.push_back(n);
        return true;
    }
    void Close(int id) override { _d.closed.push_back(id); }

private:
    // A reference, so the records stay with the fixture and can be read after the game and its
    // notifier are gone.
    Desktop& _d;
};

class Notifications_ : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be in place before a test creates its Game. Each call makes a new notifier, but all
        // of them write to the one Desktop of the fixture.
        PlatformServices::notifierFactory = [this] { return std::make_unique<FakeNotifier>(desktop); };
    }
    void TearDown() override {
        // The factory captures the fixture, so it must not stay installed after the fixture ends.
        PlatformServices::notifierFactory = nullptr;
        Tesra::Settings::current().serverUrl = Tesra::Settings().serverUrl;
    }
    // Looked up on each call instead of being kept, because tests replace the game halfway. The
    // exception turns a missing manager into a test failure rather than a null dereference.
    NotificationMgr& mgr() {
        NotificationMgr* m = NotificationMgr::Instance();
        if (!m) throw std::runtime_error("no notification manager");
        return *m;
    }
    static void setHidden(Game& g, bool hidden) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = hidden ? SDL_WINDOWEVENT_HIDDEN : SDL_WINDOWEVENT_SHOWN;
        // Handed straight to the engine, so visibility can change without a real window.
        g.d().engine().handleEvent(e);
    }
    Desktop desktop;
};

} // namespace

TEST_F(Notifications_, TheDailyReminderIsScheduledOnceKeptAcrossARestartAndReachesTheGame) {
    const fs::path data = freshDir("notify-schedule");
    double closedAt = 0;
    {
        Game game(data, {}, Game::Tutorials::None);
        game.load();
        EXPECT_EQ(Pellix::LocalStorage::GetFileData("systemNotificationPromptSeen"), "thumb up dot emoji");
        // The daily reward popup closing twice: one repeating reminder.
        EconomyServices::Get()->dailyRewardPopupClosed();
        EconomyServices::Get()->dailyRewardPopupClosed();
        closedAt = game.d().clock().wallClock();
        const auto& s = mgr().Package().Scheduled();
        // The second closing replaces the first reminder instead of adding another.
        ASSERT_EQ(s.size(), 1u);
        EXPECT_EQ(s[0].id, 1);
        EXPECT_EQ(s[0].title, "Daily Reward");
        EXPECT_EQ(s[0].body, "Play now to receive your free daily bonus prize!");
        EXPECT_EQ(s[0].repeatSeconds, 86400);
        // One full day after the popup closed: closedAt plus 86400 seconds.
        EXPECT_DOUBLE_EQ(s[0].fireAt, closedAt + 86400);
        // Each of the two schedulings first withdrew id 1 from the desktop, which gives two
        // entries.
        EXPECT_EQ(desktop.closed, std::vector<int>({1, 1}));

        // Due while the window is hidden: on the desktop, not in the game.
        mgr().ScheduleLocal({7, "test", "Soon", "In a moment", false, "daily_reward", std::nullopt}, 5, true);
        // Hidden before the 5 seconds are up, because the window's state decides where a due
        // notification goes.
        setHidden(game, true);
        int received = 0;
        mgr().notificationReceived.on(Pellix::EventBus<std::string>::Cb(&received, nullptr, [&received](const std::string&) { ++received; }));
        // Six seconds pass the 5-second delay by one, while the daily reminder is still far from
        // due.
        game.d().seconds(6);
        ASSERT_EQ(desktop.shown.size(), 1u);
        EXPECT_EQ(desktop.shown[0].title, "Soon");
        EXPECT_EQ(desktop.shown[0].category, "test");
        EXPECT_EQ(received, 0);
        setHidden(game, false);
    }
    // The game is closed for two days: the reminder fell due meanwhile. The
    // next start hands it to the game (a reward check), once, and takes it
    // off the desktop.
    desktop = {};
    Game game(data, {}, Game::Tutorials::None);
    // The clock is moved after the game is created but before load(), so loading sees the reminder
    // as overdue. It was due at closedAt plus 86400 and the clock now stands 86460 seconds beyond
    // that.
    game.d().clock().setWallClock(closedAt + 2 * 86400 + 60);
    std::vector<std::string> categories;
    // Subscribed before load(), since the overdue reminder is handed over during loading and a
    // later listener would miss it.
    mgr().notificationReceived.on(
        Pellix::EventBus<std::string>::Cb(&categories, nullptr, [&categories](const std::string& c) { categories.push_back(c); }));
    game.load();
    // Two daily times have passed, yet the game is told once.
    EXPECT_EQ(categories, std::vector<std::string>({"dailyReward"}));
    EXPECT_TRUE(desktop.shown.empty());
    EXPECT_EQ(desktop.closed, std::vector<int>({1}));
    // The reminder is gone after delivery although it was a repeating one, so a new one exists
    // only when it is scheduled again.
    EXPECT_TRUE(mgr().Package().Scheduled().empty());
}

TEST_F(Notifications_, ThePushSettingsLogInIsAnsweredByTheGameServer) {
    ::setenv("no_proxy", "127.0.0.1", 1);
    engine::testing::TestServer server;
    server.start();
    Tesra::Settings::current().serverUrl = server.baseUrl();
    for (bool allowed : {true, false}) {
        SCOPED_TRACE(allowed);
        // Set before the game starts. The log-in must be answered in both passes, so it does not
        // depend on the desktop's permission.
        desktop.available = allowed;
        Game game(freshDir("notify-login"), {}, Game::Tutorials::None);
        game.load();
        game.d().waitUntil("the push log-in", [&] { return mgr().LoginsAnswered() > 0; });
        EXPECT_EQ(mgr().LoginsAnswered(), 1);
        ASSERT_TRUE(mgr().UserSettings());
        // These are the server's settings for the user, and they stay on even in the pass where
        // the desktop allows nothing.
        EXPECT_TRUE(mgr().UserSettings()->allowAll);
        ASSERT_TRUE(mgr().UserSettings()->categories.count("dailyReward"));
        EXPECT_TRUE(mgr().UserSettings()->categories.at("dailyReward").on);
        EXPECT_EQ(mgr().Config().apiUrl, server.baseUrl() + "/push/");
        EXPECT_EQ(mgr().Config().appUserId, game.app().Account().AccountID().value_or("?"));
    }
    PushNotificationConfig cfg;
    cfg.apiUrl = "http://127.0.0.1:8787/push/";
    cfg.appUserId = "AAAAAAAAAAAAAAAAAAAAAA";
    cfg.deviceId = "d1";
    // Builds the address from plain arguments, with no request made. In the info field the system
    // text is cut at its first slash, so "Linux 6.1 / Debian GNU/Linux 12" leaves "Linux 6.1 "
    // with its trailing space. The parts are joined by slashes and then percent-encoded, a space
    // as %20 and a slash as %2F. Empty fields such as the token keep their names.
    const std::string url = NotificationMgr::LoginUrl(cfg, "", false, "linux", "Linux 6.1 / Debian GNU/Linux 12",
                                                      "Linux PC (x86_64)");
    EXPECT_EQ(url, "http://127.0.0.1:8787/push/login?sku=tesra&cfg=prod&uid=AAAAAAAAAAAAAAAAAAAAAA&cert=prod&token="
                   "&info=linux%2FLinux%206.1%20%2FLinux%20PC%20%28x86_64%29&did=d1&pushEnabled=false&region=&name=&lang=en");
}

TEST_F(Notifications_, TheSettingsSwitchTurnsNotificationsOffAndCannotTurnThemOnWithoutTheDesktop) {
    const fs::path data = freshDir("notify-switch");
    writeAccount(data, 5, 5);  // a returning player starts on the title screen
    const std::string kSettings = "TitleScreen/ImageSafeScreen/GameLayout/Header/SettingsButton";
    const std::string kSwitch = "PopupsCanvas/SettingsPopup/Panel/Rows/Notifications";
    // The popup needs a moment to open before the switch can be found. The returned reference
    // belongs to that popup's object and to the game passed in, so it must not be used after that
    // game ends.
    auto open = [&](Game& g) -> engine::Toggle& {
        g.waitFor("Title");
        g.d().click(kSettings);
        g.d().seconds(1);
        return g.d().object(kSwitch).requireComponent<engine::Toggle>();
    };
    {
        Game game(data, {}, Game::Tutorials::None);
        game.load();
        engine::Toggle& sw = open(game);
        EXPECT_TRUE(sw.isOn());
        game.d().click(kSwitch);
        EXPECT_FALSE(sw.isOn());
        // The in-app choice is off, and that alone makes the combined answer off while the desktop
        // is still available.
        EXPECT_FALSE(mgr().AllowedInApp());
        EXPECT_FALSE(mgr().NotificationsEnabled());
    }
    {
        // Kept in the data folder.
        Game game(data, {}, Game::Tutorials::None);
        game.load();
        EXPECT_FALSE(open(game).isOn());
    }
    // The desktop has no notification service: the switch cannot stay on.
    desktop.available = false;
    // Same folder, so the stored choice is off as well. The click below is therefore an attempt to
    // turn notifications on, which has to fall back.
    Game game(data, {}, Game::Tutorials::None);
    game.load();
    engine::Toggle& sw = open(game);
    EXPECT_FALSE(sw.isOn());
    game.d().click(kSwitch);
    // The refusal may take some frames to show, so the switch and the popup are checked after a
    // second.
    game.d().seconds(1);
    EXPECT_FALSE(sw.isOn());
    bool disabledShown = false;
    for (const auto& popup : platformtest::questionPopups(game)) disabledShown |= popup.title == "Notifications Disabled";
    EXPECT_TRUE(disabledShown);
}

TEST_F(Notifications_, AScheduleFileThatIsNotJsonIsSetAsideAndNothingElseIsLost) {
    const fs::path data = freshDir("notify-bad");
    writeAccount(data, 7, 7);
    // Written before the game is created, so start-up meets the broken file.
    std::ofstream(data / Tesra::Sdk::NotificationPackage::SCHEDULE_FILE) << "{\"scheduled\": [ this is not JSON";
    Game game(data, {}, Game::Tutorials::None);
    game.load();
    EXPECT_NE(mgr().Package().LoadError().find("cannot be read"), std::string::npos) << mgr().Package().LoadError();
    EXPECT_TRUE(mgr().Package().Scheduled().empty());
    // Only the schedule is given up: the account in the same folder still loads with level 7.
    EXPECT_EQ(game.app().Account().GetValue<int>("progression.level", 0), 7);
    int asideFiles = 0;
    for (const auto& e : fs::directory_iterator(data))
        if (e.path().filename().string().rfind(std::string(Tesra::Sdk::NotificationPackage::SCHEDULE_FILE) + ".unreadable-", 0) == 0) {
            ++asideFiles;
            // The file set aside keeps its content byte for byte, so nothing that was in it is
            // destroyed.
            EXPECT_EQ(readAll(e.path()), "{\"scheduled\": [ this is not JSON");
        }
    EXPECT_EQ(asideFiles, 1);
    // A new schedule is kept as usual.
    Notifications::ScheduleDailyRewardReminder();
    // The usual file name is in use again, and the reminder is on disk as soon as the scheduling
    // call returns.
    EXPECT_NE(readAll(data / Tesra::Sdk::NotificationPackage::SCHEDULE_FILE).find("\"Daily Reward\""), std::string::npos);
}

TEST(LibnotifyNotifier, WithoutANotificationServiceNothingIsShownAndNothingFails) {
    // A session bus that does not exist, and no display to start one on.
    engine::testing::ForkedChild child([](engine::testing::ForkedChild::Reporter& r) {
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tesra-test-bus", 1);
        ::unsetenv("DISPLAY");
        // Created after the environment is changed, so that it meets the missing bus. All of this
        // runs in a child, which keeps those changes out of the test process.
        auto notifier = Tesra::Sdk::MakeLibnotifyNotifier("Tesra test");
        const int available = notifier->Available() ? 1 : 0;
        const int shown = notifier->Show({1, "Daily Reward", "Play now", "daily_reward", "dailyReward"}) ? 1 : 0;
        notifier->Close(1);
        // Packs both answers into one number: available but not shown would be 10, both would be
        // 11, and the expected 0 means neither.
        r.send(available * 10 + shown);
    });
    const auto answer = child.receive<int>();
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, 0);
    // A normal exit shows that Show and Close on an unavailable service did not bring the process
    // down.
    EXPECT_TRUE(child.wait().exitedWith(0));
}
