#pragma once
// Notifications — the game's notification definitions and the prompt that
// asks the player to allow notifications; the daily-reward reminder that
// the daily reward popup schedules when it closes.

#include <optional>
#include <string>

#include "platform/NotificationMgr.h"

class Notifications {
public:
    static const Notification DAILY_REWARD;
    static constexpr double DAILY_REWARD_SECONDS = 86400;

    // The queued notification and delay of the prompt flow (none, -1).
    static inline std::optional<Notification> queuedNotification;
    static inline double queuedDelay = -1;

    // The "Enable Notifications" popup.
    static void PromptToEnable(const std::string& body, const Notification& notification, double when);
    // The token callback of the prompt flow: schedules what was queued.
    static void OnRegisteredWithPlatform(const std::string& platform, const std::string& token);
    // The daily reward popup has closed: tomorrow's reminder, or the prompt.
    static void ScheduleDailyRewardReminder();
};
