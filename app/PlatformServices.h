#pragma once
// The platform services the game starts once the account is loaded, right
// after the realtime connection: install attribution, the crash reporter
// (its user id, and the report a crash left behind, which goes with the
// telemetry and is mentioned to the player once, on the first screen
// after the loading screen), analytics, the experiments and customer
// support's help articles. The destructor stops them, so a
// later application object starts them afresh. The notification manager
// (libnotify on the desktop, or the notifier a test puts in) is configured
// here too and stepped every frame.

#include <functional>
#include <memory>

#include "platform/NotificationMgr.h"

class GameApp;
namespace Pellix {
class DravoApp;
}

class PlatformServices {
public:
    explicit PlatformServices(GameApp& app);
    ~PlatformServices();
    PlatformServices(const PlatformServices&) = delete;
    PlatformServices& operator=(const PlatformServices&) = delete;

    void Start();
    // Per frame.
    void Update();
    NotificationMgr* Notifications() { return _notifications.get(); }

    // What shows desktop notifications in the games started from now on
    // (tests); empty: libnotify.
    static inline std::function<std::unique_ptr<Tesra::Sdk::Notifier>()> notifierFactory;
    // A crash report was sent at this start (the player is told once).
    bool CrashReportSent() const { return _crashReportSent; }

private:
    void OnTitleScreenLoaded(const bool&);
    void OnPuzzleLoaded(const int&);
    void ShowCrashMessage();
    void StartNotifications();
    void OnPaused(Pellix::DravoApp* const&) { _inForeground = false; }
    void OnResumed(Pellix::DravoApp* const&) { _inForeground = true; }

    GameApp& _app;
    bool _crashReportSent = false;
    bool _crashMessageShown = false;
    std::unique_ptr<NotificationMgr> _notifications;
    bool _inForeground = true;
};
