#pragma once
// Pellix::DravoApp — the framework layer of the application object.
//
// One per process, a component on the persistent object "GameApp". It owns
// the account store, the user settings, the telemetry stream, the static
// asset manifest and the six lifecycle buses, runs the staged start-up, and
// turns the engine's per-frame, after-frame, pause, low-memory and quit calls
// into bus firings and the telemetry lifecycle hooks. The game layer hands the
// managers to the game's folders as their services (GameApp::InstallServices).
//
// Start-up: DerivedDravoApp<T>::Create() → OnAppInit() →
// PreAccountLoadOneTimeInit → EveryTimeAppInit → the game's continuations.

#include <functional>
#include <memory>
#include <string>

#include "account/AccountManager.h"
#include "content/StaticAssetManifest.h"
#include "core/EventBus.h"
#include "core/UserJson.h"
#include "net/Channels.h"
#include "net/DravoProtocol.h"
#include "net/FeedChannel.h"
#include "net/ServerData.h"
#include "engine/scene/Component.h"
#include "telemetry/Stream.h"

namespace Pellix {

class DravoApp : public engine::Component {
public:
    using StageCallback = std::function<void(bool)>;

    ~DravoApp() override;

    // The one application object, or nullptr before Create.
    static DravoApp* Instance() { return _instance; }

    // ---- fixed settings of the concrete application ----
    virtual std::string PRODUCTION_SERVER() const = 0;
    virtual int CLIENT_VERSION() const = 0;
    virtual std::string APPSFLYER_APPID() const = 0;
    virtual std::string APPSFLYER_ONELINKID() const = 0;
    std::string APPSFLYER_DEVKEY() const;

    // ---- accessors ----
    const std::string& ServerHostname() const { return _serverHostname; }
    std::string DravoStreamEndpoint() const { return _serverHostname + "/stream"; }
    AccountManager& Account() { return *_account; }
    UserJson& UserSettings() { return *_userSettings; }
    LogStream::Stream& LogStream() { return *_logStream; }
    Pellix::StaticAssetManifest& StaticAssetManifest() { return *_staticAssetManifest; }
    // The realtime connection (created at start-up, started once the account
    // is loaded; never with --offline) and the server data it feeds.
    DravoProtocol* DravoStream() { return _dravoStream.get(); }
    Pellix::ServerData& ServerData() { return *_serverData; }
    bool IsOnline() const { return _dravoStream && _dravoStream->connected(); }
    // Milliseconds the server's clock is ahead of ours; 0 without a protocol.
    double ServerTimeOffset() const;
    std::string SessionId() const;
    // Opens the feed "sdata.extdata" of the account (closing the one opened
    // before); its updates go to `onUpdate`. The account store calls this
    // after every reset.
    void OpenExtDataFeed(const std::string& accountId, FeedDef::UpdateCallback onUpdate);
    bool ClientSessionInProgress() const { return _clientSessionInProgress; }
    void SetClientSessionInProgress(bool v) { _clientSessionInProgress = v; }

    EventBus<std::nullptr_t>& clientSessionStartedEvent() { return *_clientSessionStartedEvent; }
    EventBus<std::string>& updateEvent() { return *_updateEvent; }
    EventBus<std::string>& lateUpdateEvent() { return *_lateUpdateEvent; }
    EventBus<DravoApp*>& appPausedEvent() { return *_appPausedEvent; }
    EventBus<DravoApp*>& appResumedEvent() { return *_appResumedEvent; }
    EventBus<std::string>& serverDataReadyEvent() { return *_serverDataReadyEvent; }

    // ---- engine entry points (called by the application host) ----
    virtual void FirstFrame() {}
    virtual void FrameStep();
    virtual void AfterFrameStep();
    virtual void PauseStep(bool pauseStatus);
    // The platform is short of memory.
    virtual void LowMemoryStep();
    // The main loop has ended: the lifecycle records are written and the
    // queued telemetry files get a short while to upload.
    virtual void QuitStep();
    virtual void Destroy() {}

    // Called by a new server session while one is in progress; true reloads.
    virtual bool reloadGame() { return false; }

    // The session rule (see the session channel): resumed sessions change
    // nothing; the first new one starts the client session; a later new one
    // asks reloadGame().
    void OnSessionResolved(const std::string& sessionId, bool resumed);

protected:
    DravoApp();
    virtual void OnAppInit() = 0;
    virtual void PreAccountLoadOneTimeInit(const StageCallback& cb);
    virtual void PostAccountLoadOneTimeInit(const StageCallback& cb) { cb(true); }
    virtual void EveryTimeAppInit(const StageCallback& cb);

    static DravoApp* _instance;

    std::string _serverHostname;
    std::unique_ptr<AccountManager> _account;
    std::unique_ptr<UserJson> _userSettings;
    std::unique_ptr<LogStream::Stream> _logStream;
    std::unique_ptr<Pellix::StaticAssetManifest> _staticAssetManifest;
    bool _clientSessionInProgress = false;
    std::unique_ptr<EventBus<std::nullptr_t>> _clientSessionStartedEvent;
    std::unique_ptr<EventBus<std::string>> _updateEvent;
    std::unique_ptr<EventBus<std::string>> _lateUpdateEvent;
    std::unique_ptr<EventBus<DravoApp*>> _appPausedEvent;
    std::unique_ptr<EventBus<DravoApp*>> _appResumedEvent;
    std::unique_ptr<EventBus<std::string>> _serverDataReadyEvent;
    std::unique_ptr<DravoProtocol> _dravoStream;
    std::unique_ptr<Pellix::ServerData> _serverData;
    std::vector<FeedDef> _extDataFeeds;
    // Starts the realtime connection unless the game runs offline.
    void StartDravoStream();

private:
    void OnDravoConnected(DravoProtocol* const& proto);
    void OnDravoDisconnected(DravoProtocol* const& proto);
    void OnDravoSession(SessionChannel* const& session);

    template <class T> friend class DerivedDravoApp;
};

} // namespace Pellix
