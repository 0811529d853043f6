#pragma once
// DailyRewardMgr — the login reward: 100 gold once per local calendar day,
// offered in the daily reward popup on the first start (or resume) of a day.
// Owned by the application object, which calls Initialize() at its first
// frame and OnAppResumed() whenever the game comes back to the foreground.
//
// The day of the last reward lives in the account
// ("meta.last_daily_reward_day", "meta.last_daily_reward_year"), so a reward
// taken on one device is not offered again on another the same day. The
// first check of a new account only records today. A reward is due when
// today's local date is later than the stored one; a clock moved back pays
// nothing until the stored day has passed again.

#include <string>

namespace engine {
class World;
}

class DailyRewardMgr {
public:
    static constexpr int DAILY_REWARD_COINS = 100;
    static constexpr double DAILY_REWARD_SECONDS = 86400;
    static constexpr const char* NOTIFICATION_CATEGORY = "dailyReward";

    // The world whose popup layer shows the popup.
    engine::World* world = nullptr;

    void Initialize();
    void OnAppResumed() { CheckForReward(); }
    void OnNotificationReceived(const std::string& category);
    void CheckForReward();
    void SetRewardTimer(int day, int year);
    void CollectReward();

    // Today's local day of the year (1-366) and year.
    static int TodayDayOfYear();
    static int TodayYear();
};
