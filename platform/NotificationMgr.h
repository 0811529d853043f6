#pragma once
// NotificationMgr — the application-wide notification manager: local
// reminders through the desktop's notification package
// (platform/sdk/NotificationPackage), the log-in with the push-settings
// server (tesra-server's /push/login) and its settings answer, and the
// switch that turns notifications on and off. `notificationReceived` fires
// with the category of every notification that reaches the running game.
//
//   NotificationMgr mgr(std::make_unique<Tesra::Sdk::NotificationPackage>(notifier, dataDir));
//   mgr.Configure(cfg);                // after the account store is ready
//   mgr.ScheduleLocal(Notifications::DAILY_REWARD, 86400, true);
//   mgr.Update(inForeground);          // every frame
//
// Main thread only.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "core/EventBus.h"
#include "engine/net/WebClient.h"
#include "platform/sdk/NotificationPackage.h"

struct PushNotificationConfig {
    std::string apiUrl;        // ends in "/"
    std::string sku = "tesra";
    bool isProdBuild = true;
    std::string appUserId;
    std::string deviceId;
    bool isAdHocBuild = false;
    std::string region;
    std::string playerName;
    std::string language = "en";
};

struct Notification {
    int _id = 0;
    std::string _category;
    std::string _title;
    std::string _body;
    bool _recurring = false;
    std::string _profile;
    std::optional<std::string> _imageUrl;
};

struct PushCategory {
    std::string name;
    bool local = false;
    bool toast = false;
    bool on = false;
};

struct PushSettings {
    bool allowAll = false;
    std::map<std::string, PushCategory> categories;
    // nullopt when `text` is not such an answer.
    static std::optional<PushSettings> Parse(const std::string& text);
};

class NotificationMgr {
public:
    // `platform`, `token`.
    using RegisteredCallback = std::function<void(const std::string&, const std::string&)>;

    explicit NotificationMgr(std::unique_ptr<Tesra::Sdk::NotificationPackage> package);
    ~NotificationMgr();
    NotificationMgr(const NotificationMgr&) = delete;
    NotificationMgr& operator=(const NotificationMgr&) = delete;

    // The one manager of the running game, or nullptr.
    static NotificationMgr* Instance();

    Pellix::EventBus<std::string> notificationReceived;

    void Configure(PushNotificationConfig cfg);
    void Initialize(RegisteredCallback onRegistered = {});
    // `when`: seconds from now.
    void ScheduleLocal(const Notification& notification, double when, bool cancelExisting);
    void CancelNotification(int id);
    bool NotificationsEnabled() { return AllowedInApp() && AllowedInSystemSettings(); }
    bool AllowedInSystemSettings();
    bool AllowedInApp() const;
    void ToggleNotifications(bool on);
    bool NeedsToPromptForNotifications() const { return false; }
    // Per frame, on the engine's wall clock.
    void Update(bool inForeground);

    const std::optional<PushSettings>& UserSettings() const { return _userSettings; }
    const PushNotificationConfig& Config() const { return _cfg; }
    Tesra::Sdk::NotificationPackage& Package() { return *_package; }
    // Log-ins answered so far (successful or not).
    int LoginsAnswered() const { return _loginsAnswered; }

    // The log-in URL for this configuration, token and system permission.
    static std::string LoginUrl(const PushNotificationConfig& cfg, const std::string& token, bool pushEnabled,
                                const std::string& platform, const std::string& osDescription,
                                const std::string& deviceModel);

private:
    void Login();
    void OnReceived(const std::vector<Tesra::Sdk::ScheduledNotification>& notifications);

    PushNotificationConfig _cfg;
    std::optional<PushSettings> _userSettings;
    std::unique_ptr<Tesra::Sdk::NotificationPackage> _package;
    std::string _pushToken;
    std::vector<RegisteredCallback> _onRegistered;
    engine::WebRequestHandle _login;
    int _loginsAnswered = 0;
};
