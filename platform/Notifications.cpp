/*
 * Decides how the daily reminder gets scheduled: directly when the system allows notifications,
 * otherwise by way of a popup. On the popup's confirm path the notification and its delay are
 * parked in static fields, Initialize is called, and OnRegisteredWithPlatform schedules them once
 * a token is reported.
 */
#include "platform/Notifications.h"

#include "engine/scene/World.h"
#include "ui/PopupManager.h"

// Cancelling and rescheduling go by the id, so it must differ from the ids of other notifications.
// The fields are positional, in the order Notification declares them.
const Notification Notifications::DAILY_REWARD{1,
                                               "dailyReward",
                                               "Daily Reward",
                                               "Play now to receive your free daily bonus prize!",
                                               true,
                                               "daily_reward",
                                               std::nullopt};

void Notifications::PromptToEnable(const std::string& body, const Notification& notification, double when) {
    NotificationMgr* mgr = NotificationMgr::Instance();
    engine::World* world = engine::World::current();
    PopupManager* popups = world ? PopupManager::Find(*world) : nullptr;
    if (!mgr || !popups) return;
    ConfirmCancelPopup::Config cfg;
    cfg.title = "Enable Notifications";
    // With no prompt needed the popup only informs: one OK button, and nothing queued or
    // scheduled.
    if (!mgr->NeedsToPromptForNotifications()) {
        cfg.body = body + "\n\nMake sure notifications are enabled in your system settings for this application.";
        cfg.confirm = "OK";
        cfg.hideCancel = true;
    } else {
        cfg.body = body + "\n\nWould you like to turn notifications on?";
        cfg.confirm = "Yes";
        cfg.cancel = "No Thanks";
        cfg.onConfirm = [notification, when] {
            // Queued before Initialize, because the token callback reads these fields.
            queuedNotification = notification;
            queuedDelay = when;
            if (NotificationMgr* m = NotificationMgr::Instance()) m->Initialize(&Notifications::OnRegisteredWithPlatform);
        };
    }
    popups->ShowConfirmCancelPopup(std::move(cfg));
}

void Notifications::OnRegisteredWithPlatform(const std::string&, const std::string&) {
    NotificationMgr* mgr = NotificationMgr::Instance();
    if (!mgr || !queuedNotification) return;
    mgr->ScheduleLocal(*queuedNotification, queuedDelay, true);
    // Emptied because the manager keeps this callback and runs it on later token reports, which
    // must find nothing left to schedule.
    queuedNotification.reset();
    queuedDelay = -1;
}

void Notifications::ScheduleDailyRewardReminder() {
    NotificationMgr* mgr = NotificationMgr::Instance();
    if (!mgr) return;
    if (mgr->AllowedInSystemSettings()) {
        // Replacing the pending reminder restarts the 24 hours each time this runs.
        mgr->ScheduleLocal(DAILY_REWARD, DAILY_REWARD_SECONDS, true);
    } else {
        PromptToEnable("Notifications can help you know when your daily reward becomes available each day.", DAILY_REWARD,
                       DAILY_REWARD_SECONDS);
    }
}
