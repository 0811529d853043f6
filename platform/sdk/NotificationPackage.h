#pragma once
// The desktop's local-notification package: what the game's notification
// manager drives, with the desktop's notification service (libnotify, or
// one a test injects) behind it.
//
// Scheduled notifications (one-off, or repeating every N seconds) live in
// the data folder ("notifications.json", written atomically), with the
// switches for push and local notifications, so they survive restarts. The
// game steps the package once per frame: a notification that falls due while
// the game is in the background is shown on the desktop; one that falls due
// while the game is in the foreground, or fell due while it was closed, is
// handed to the game (received), as a phone hands a notification to the
// app that is open. A repeating one fires once however many periods were
// missed, then keeps its rhythm.
//
// A schedule file that cannot be read is set aside (renamed with
// ".unreadable-<time>") with one warning, and the package starts without
// schedule; nothing else is touched. Without a notification service nothing
// is shown (one line in the log) and the system's permission reads false.
//
// Main thread only.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Value.h"

namespace Tesra::Sdk {

// What the desktop shows.
struct DesktopNotification {
    int id = 0;
    std::string title;
    std::string body;
    std::string profile;   // picks the icon
    std::string category;
};

// The desktop's notification service.
class Notifier {
public:
    virtual ~Notifier() = default;
    // A service answers (checked once; later calls give the same answer).
    virtual bool Available() = 0;
    // Shows it (replacing one shown with the same id); false when it could not.
    virtual bool Show(const DesktopNotification& n) = 0;
    // Takes the one with this id off the desktop, if it is shown.
    virtual void Close(int id) = 0;
};

// libnotify's: degrades to nothing shown (one log line) when the session has
// no notification service. The application's name is what the desktop
// shows as the sender.
std::unique_ptr<Notifier> MakeLibnotifyNotifier(const std::string& appName);

struct ScheduledNotification {
    int id = 0;
    std::string title;
    std::string body;
    std::string profile;
    Pellix::Document userData;   // {"category": ..., "image_url": ...}
    double fireAt = 0;           // Unix seconds
    double repeatSeconds = 0;    // 0: once
};

class NotificationPackage {
public:
    static constexpr const char* SCHEDULE_FILE = "notifications.json";

    struct Handlers {
        std::function<void()> initialized;
        // The push token (this desktop has no push service: "").
        std::function<void(const std::string& token)> tokenRegistered;
        std::function<void(const Pellix::Document& userData)> clicked;
        // Notifications that fell due while the game was open (or closed),
        // by their user data.
        std::function<void(const std::vector<ScheduledNotification>&)> received;
    };

    NotificationPackage(std::unique_ptr<Notifier> notifier, std::filesystem::path dataDir);

    // Loads the schedule and reports: initialized, then (when the system
    // allows notifications) the token.
    void Initialize(Handlers handlers);
    bool AllowedBySystem();
    bool PushEnabled() const { return _push; }
    bool LocalEnabled() const { return _local; }
    void SetPushEnabled(bool on);
    void SetLocalEnabled(bool on);

    // Replaces a scheduled one with the same id.
    void Schedule(ScheduledNotification n);
    // Unschedules it and takes it off the desktop.
    void Cancel(int id);
    // Per frame: what fell due (now: Unix seconds).
    void Update(double now, bool inForeground);

    const std::vector<ScheduledNotification>& Scheduled() const { return _scheduled; }
    // Why the schedule file could not be read at Initialize; empty when it could.
    const std::string& LoadError() const { return _loadError; }

private:
    void Load();
    void Save();

    std::unique_ptr<Notifier> _notifier;
    std::filesystem::path _file;
    Handlers _handlers;
    std::vector<ScheduledNotification> _scheduled;
    bool _push = true;
    bool _local = true;
    std::string _loadError;
};

} // namespace Tesra::Sdk
