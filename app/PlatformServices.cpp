/*
 * Starts and stops the platform services around one application object. Start sets up
 * notifications first, then attribution, crash reporting, analytics, experiments and support, and
 * last sends any crash report left pending. A sent report subscribes two screen events, and the
 * first one that finds a popup manager shows the apology. Pause and resume events keep
 * _inForeground current, which Update hands to the notification manager each frame. The destructor
 * still reaches through _app, so the application must outlive this object.
 */
#include "app/PlatformServices.h"

#include "app/GameApp.h"
#include "engine/storage/Storage.h"
#include "platform/Experiments.h"
#include "platform/PellixAF.h"
#include "platform/PellixCrashlytics.h"
#include "platform/PellixFirebase.h"
#include "platform/PellixHS.h"
#include "platform/PlatformUtils.h"
#include "platform/Notifications.h"
#include "app/Settings.h"
#include "engine/device/Device.h"
#include "ui/PopupManager.h"

void PlatformServices::OnTitleScreenLoaded(const bool&) { ShowCrashMessage(); }
void PlatformServices::OnPuzzleLoaded(const int&) { ShowCrashMessage(); }

PlatformServices::PlatformServices(GameApp& app) : _app(app) {}

// The callbacks hold a bare pointer to this object, so they are taken off the application's events
// before it goes.
PlatformServices::~PlatformServices() {
    _app.LevelMgr.OnTitleScreenLoaded.off(Pellix::EventBus<bool>::Cb(this, &PlatformServices::OnTitleScreenLoaded));
    _app.LevelMgr.OnPuzzleLoaded.off(Pellix::EventBus<int>::Cb(this, &PlatformServices::OnPuzzleLoaded));
    _app.appPausedEvent().off(Pellix::EventBus<Pellix::DravoApp*>::Cb(this, &PlatformServices::OnPaused));
    _app.appResumedEvent().off(Pellix::EventBus<Pellix::DravoApp*>::Cb(this, &PlatformServices::OnResumed));
    Experiments::Uninstall();
    Pellix::PellixHS::Shutdown();
    Pellix::PellixFirebase::Shutdown();
    Pellix::PellixCrashlytics::Shutdown();
    Pellix::PellixAF::Shutdown();
}

void PlatformServices::Start() {
    StartNotifications();
    // An account without an ID yields an empty string here, and attribution and the crash reporter
    // receive the same value.
    const std::string accountId = _app.Account().AccountID().value_or("");
    Pellix::PellixAF::Start({_app.APPSFLYER_DEVKEY(), _app.APPSFLYER_APPID(), _app.APPSFLYER_ONELINKID(), accountId,
                             Pellix::PlatformUtils::getAndroidID()},
                            _app.LogStream());
    Pellix::PellixCrashlytics::Start(accountId);
    Pellix::PellixFirebase::Start(_app.LogStream());
    Experiments::Install({&_app.Account(), &_app.LogStream(), {}});
    Pellix::PellixHS::Install();

    // Runs after the crash reporter has started; without a sent report the screen events are not
    // subscribed and no message can appear.
    _crashReportSent = Pellix::PellixCrashlytics::SendPendingReport(_app.LogStream(), engine::Storage::dataDir());
    if (_crashReportSent) {
        _app.LevelMgr.OnTitleScreenLoaded.on(Pellix::EventBus<bool>::Cb(this, &PlatformServices::OnTitleScreenLoaded));
        _app.LevelMgr.OnPuzzleLoaded.on(Pellix::EventBus<int>::Cb(this, &PlatformServices::OnPuzzleLoaded));
    }
}

void PlatformServices::ShowCrashMessage() {
    if (_crashMessageShown) return;
    PopupManager* popups = _app.PopupManager();
    // Returning before the flag is set keeps the message pending: if the title screen comes up
    // without a popup manager, the puzzle screen's event tries again.
    if (!popups) return;
    _crashMessageShown = true;
    popups->ShowConfirmCancelPopup(
        {.title = "Sorry", .body = Pellix::PellixCrashlytics::CRASH_MESSAGE, .confirm = "OK", .hideCancel = true});
}

void PlatformServices::StartNotifications() {
    auto notifier = notifierFactory ? notifierFactory() : Tesra::Sdk::MakeLibnotifyNotifier("Tesra");
    _notifications = std::make_unique<NotificationMgr>(
        std::make_unique<Tesra::Sdk::NotificationPackage>(std::move(notifier), engine::Storage::dataDir()));
    _notifications->notificationReceived.on(
        Pellix::EventBus<std::string>::Cb(&_app.DailyRewardMgr, &DailyRewardMgr::OnNotificationReceived));
    _app.appPausedEvent().on(Pellix::EventBus<Pellix::DravoApp*>::Cb(this, &PlatformServices::OnPaused));
    _app.appResumedEvent().on(Pellix::EventBus<Pellix::DravoApp*>::Cb(this, &PlatformServices::OnResumed));

    const Tesra::Settings& settings = Tesra::Settings::current();
    PushNotificationConfig cfg;
    const Pellix::Value* epns = _app.UserSettings().doc().find("epnsIP");
    // The first match wins: offline mode, then the user's "epnsIP", then the configured service,
    // then the game server. An "epnsIP" that is empty or not a string falls through to the next
    // choice.
    if (settings.offline) cfg.apiUrl = "";  // no request leaves the machine
    else if (epns && epns->isString() && !epns->asString().empty()) cfg.apiUrl = epns->asString();
    else if (!settings.notificationServiceUrl.empty()) cfg.apiUrl = settings.notificationServiceUrl;
    else cfg.apiUrl = _app.ServerHostname() + "/push/";
    cfg.appUserId = _app.Account().AccountID().value_or("");
    // The account's own device ID takes precedence; the engine's is used only while the account
    // has none.
    cfg.deviceId = _app.Account().DeviceID().empty() ? engine::Device::deviceId() : _app.Account().DeviceID();
    _notifications->Configure(std::move(cfg));
}

void PlatformServices::Update() {
    // Before Start there is no manager, so a frame stepped early does nothing.
    if (_notifications) _notifications->Update(_inForeground);
}
