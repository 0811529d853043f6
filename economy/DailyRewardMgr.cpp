/*
 * Decides once a local day whether the login reward is due and opens its popup. Start, resume and
 * notifications all lead to CheckForReward, which compares today with the date stored in the
 * account; CollectReward pays and stores today, which ends the offer until a later date.
 */
#include "economy/DailyRewardMgr.h"

#include <ctime>

#include "account/AccountManager.h"
#include "economy/EconomyServices.h"
#include "engine/time/Clock.h"
#include "ui/PopupManager.h"

namespace {
std::tm localNow() {
    const auto t = static_cast<std::time_t>(engine::Clock::current().wallClock());
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}
} // namespace

// tm_yday counts from 0, so 1 January gives 1 and 31 December of a leap year 366.
int DailyRewardMgr::TodayDayOfYear() { return localNow().tm_yday + 1; }
int DailyRewardMgr::TodayYear() { return localNow().tm_year + 1900; }

void DailyRewardMgr::Initialize() { CheckForReward(); }

void DailyRewardMgr::OnNotificationReceived(const std::string& category) {
    if (category == NOTIFICATION_CATEGORY) CheckForReward();
}

void DailyRewardMgr::CheckForReward() {
    Pellix::AccountManager* acc = EconomyServices::Account();
    // Before the account has an update stamp, a missing day would be mistaken for a new player and
    // overwritten with today.
    if (!acc || acc->GetValue<double>(Pellix::AccountManager::KEY_LASTUPDATE, 0.0) == 0) return;
    const int today = TodayDayOfYear();
    const int year = TodayYear();
    const int lastDay = acc->GetValue<int>("meta.last_daily_reward_day", -1);
    if (lastDay < 0) {
        SetRewardTimer(-1, -1);  // counting starts today; no reward on the first day
        return;
    }
    // Years are compared first: stored day 365 of 2023 against day 1 of 2024 is due, though 365 is
    // greater than 1.
    const int lastYear = acc->GetValue<int>("meta.last_daily_reward_year", -1);
    // Due only on a later local date: a clock moved back, also across the
    // turn of a year, pays nothing.
    if (lastYear > year || (lastYear == year && lastDay >= today)) return;
    if (PopupManager* pm = world ? PopupManager::Find(*world) : nullptr) pm->ShowDailyRewardPopup();
}

// A negative day means today, and the passed year is then ignored.
void DailyRewardMgr::SetRewardTimer(int day, int year) {
    if (day < 0) {
        day = TodayDayOfYear();
        year = TodayYear();
    }
    if (Pellix::AccountManager* acc = EconomyServices::Account()) {
        std::vector<Pellix::AccountManager::Change> changes;
        changes.push_back({"meta.last_daily_reward_day", Pellix::Value(day), nullptr});
        changes.push_back({"meta.last_daily_reward_year", Pellix::Value(year), nullptr});
        acc->SetValues(std::move(changes));
    }
}

void DailyRewardMgr::CollectReward() {
    EconomyServices::AwardGold(DAILY_REWARD_COINS, "DailyReward", true);
    SetRewardTimer(-1, -1);
}
