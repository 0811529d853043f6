// The daily login reward on the real game, started again and again on one
// data folder with the clock set to the day in question.

#include "EconomyGame.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "economy/DailyRewardMgr.h"

using econtest::EconomyGame;
using econtest::writePlayer;
namespace fs = std::filesystem;

namespace {

// Each startAt call runs a whole game at a given time and lets it go again, so the next call sees
// only what was saved in the data folder. The reward depends on the stored day and year compared
// with the local date, which is why the fixture also controls the TZ variable and restores it
// afterwards. Tests chain several starts on one folder or seed the stored day through writePlayer.
constexpr const char* POPUP = "PopupsCanvas/DailyRewardPopup";
constexpr const char* OK =
    "PopupsCanvas/DailyRewardPopup/BackgroundDarken/PopupContents/LayoutPopup/LayoutVerticalContent/LayoutButtonOk";
constexpr double DAY = 86400;
constexpr double JAN1_NOON = 1767268800;  // 2026-01-01 12:00 UTC

class DailyReward : public ::testing::Test {
protected:
    void SetUp() override { setZone("UTC"); }
    void TearDown() override {
        if (_old) setenv("TZ", _old->c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
    void setZone(const char* tz) {
        // Only the first call saves the old zone; a later one would save a zone set by the test
        // itself. An unset TZ leaves _old empty, and TearDown then unsets it again.
        if (!_saved) {
            _saved = true;
            if (const char* o = std::getenv("TZ")) _old = o;
        }
        setenv("TZ", tz, 1);
        // The C library picks up a changed TZ for local time only after tzset.
        tzset();
    }
    // Starts the game at `when`; true when it offered the reward. With
    // `collect`, the player takes it and the gold is returned in `gained`.
    bool startAt(double when, bool collect = true, long long* gained = nullptr) {
        EconomyGame g(data, when);
        g.start();
        g.d().seconds(0.5);
        const bool offered = g.d().exists(POPUP);
        if (offered && collect) {
            EXPECT_EQ(g.d().text(std::string(POPUP) + "/BackgroundDarken/PopupContents/LayoutPopup/LayoutVerticalContent/Reward/Amount"),
                      "100");
            const long long before = g.gold();
            int coins = 0;
            g.app().FlyingGold()->OnCoinsSpawned.on(Pellix::EventBus<int>::Cb([&](const int& n) { coins += n; }));
            g.d().click(OK);
            // Gives the popup time to close and the coins time to spawn before both are checked.
            g.d().seconds(1.5);
            EXPECT_FALSE(g.d().exists(POPUP));
            EXPECT_EQ(coins, FlyingGold::MAX_COINS);
            if (gained) *gained = g.gold() - before;
        }
        // Read here because the game and its account end with this call, while the tests check the
        // values after it.
        lastDay = g.account().GetValue<int>("meta.last_daily_reward_day", -1);
        lastYear = g.account().GetValue<int>("meta.last_daily_reward_year", -1);
        return offered;
    }

    fs::path data = apptest::freshDir("daily");
    int lastDay = -1, lastYear = -1;

private:
    bool _saved = false;
    std::optional<std::string> _old;
};

TEST_F(DailyReward, OncePerLocalCalendarDayFromTheDayAfterTheFirstStart) {
    writePlayer(data, 2, 40);
    EXPECT_FALSE(startAt(JAN1_NOON)) << "the first start only records the day";
    EXPECT_EQ(lastDay, 1);
    EXPECT_EQ(lastYear, 2026);
    EXPECT_FALSE(startAt(JAN1_NOON + 11 * 3600)) << "the same day, at 23:00";

    long long gained = 0;
    // Noon plus twelve hours and one second is 00:00:01 on 2 January, so a new calendar day is
    // enough and no 24 hours need to pass.
    EXPECT_TRUE(startAt(JAN1_NOON + 12 * 3600 + 1, true, &gained)) << "just after midnight";
    EXPECT_EQ(gained, DailyRewardMgr::DAILY_REWARD_COINS);
    EXPECT_EQ(lastDay, 2);
    EXPECT_FALSE(startAt(JAN1_NOON + DAY + 3600)) << "taken today already";

    // The clock moved back a day pays nothing until the stored day has passed.
    EXPECT_FALSE(startAt(JAN1_NOON));
    EXPECT_EQ(lastDay, 2);
    EXPECT_TRUE(startAt(JAN1_NOON + 2 * DAY));
}

TEST_F(DailyReward, AMemberGetsDoubleGoldWhileThePopupShowsOneHundred) {
    writePlayer(data, 2, 40, R"(,"meta":{"subscription_active":1,"last_daily_reward_day":1,"last_daily_reward_year":2026})");
    long long gained = 0;
    EXPECT_TRUE(startAt(JAN1_NOON + DAY, true, &gained));
    EXPECT_EQ(gained, 2 * DailyRewardMgr::DAILY_REWARD_COINS);
}

TEST_F(DailyReward, TheYearAndTheDevicesTimeZoneDecideTheDay) {
    // The year is compared before the day: day 5 of 2026 follows day 360 of 2025, while 30
    // December 2025 does not follow day 3 of 2026. Etc zone names have their sign reversed, so
    // Etc/GMT-14 is ahead of UTC: 11:00 UTC is 01:00 on 2 January there, and 13:00 UTC is 03:00 on
    // 1 January in Etc/GMT+10.
    struct Case {
        const char* what;
        int storedDay, storedYear;
        const char* zone;
        double now;
        bool offered;
    } cases[] = {
        {"day 360 of last year, day 5 now", 360, 2025, "UTC", JAN1_NOON + 4 * DAY, true},
        {"a later day of last year, clock moved back over new year", 3, 2026, "UTC", JAN1_NOON - 2 * DAY, false},
        {"12:00 UTC is already 2 January at UTC+14", 1, 2026, "Etc/GMT-14", JAN1_NOON - 3600, true},
        {"and still 1 January at UTC-10", 1, 2026, "Etc/GMT+10", JAN1_NOON + 3600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so no stored day is left from the one before.
        data = apptest::freshDir("dailyyear");
        writePlayer(data, 2, 40,
                    R"(,"meta":{"last_daily_reward_day":)" + std::to_string(c.storedDay) + R"(,"last_daily_reward_year":)" +
                        std::to_string(c.storedYear) + "}");
        setZone(c.zone);
        EXPECT_EQ(startAt(c.now, false), c.offered);
    }
}

} // namespace
