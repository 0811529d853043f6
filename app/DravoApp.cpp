/*
 * Builds the application's framework objects in two stages and passes the engine's calls on to
 * them. PreAccountLoadOneTimeInit makes the settings, the telemetry stream and the asset manifest;
 * EveryTimeAppInit makes the account store, the buses, the realtime stream and the server data,
 * and relies on the hostname set by the first stage. Connection events come back through the
 * OnDravo handlers, and a newly resolved session either starts the client session or asks for a
 * reload. The step methods test their pointers, so they pass over objects that have not been made
 * yet.
 */
#include "app/DravoApp.h"

#include "app/Settings.h"
#include "app/TerminalLog.h"
#include "core/FrameBus.h"
#include "core/Log.h"
#include "engine/device/Device.h"
#include "platform/PlatformUtils.h"

namespace Pellix {

namespace {
// Built once, so that firing the buses every frame does not construct a string each time.
const std::string kUpdateLabel = "DravoApp.Update";
const std::string kLateUpdateLabel = "DravoApp.LateUpdate";
// How long the files queued at quit may take to upload before the process
// ends; what is left goes at the next start.
constexpr double kQuitUploadSeconds = 2.0;
} // namespace

// Set by DerivedDravoApp::Create before OnAppInit runs, so start-up code can already use
// Instance().
DravoApp* DravoApp::_instance = nullptr;

// PRODUCTION_SERVER is pure virtual and cannot be called while the base is being constructed, so
// the setting is read directly; PreAccountLoadOneTimeInit later replaces the value with a trimmed
// one.
DravoApp::DravoApp() : _serverHostname(Tesra::Settings::current().serverUrl) {}

DravoApp::~DravoApp() {
    if (_logStream && _logStream->IsConfigured()) _logStream->Hooks().OnDestroy();
    // The frame bus holds a plain pointer to _updateEvent, so it is taken back before the member
    // is freed, but only if no other bus has been set in the meantime.
    if (_updateEvent && FrameBus::update() == _updateEvent.get()) FrameBus::setUpdate(nullptr);
    if (_instance == this) _instance = nullptr;
}

std::string DravoApp::APPSFLYER_DEVKEY() const { return Tesra::Settings::current().attributionDevKey; }

void DravoApp::PreAccountLoadOneTimeInit(const StageCallback& cb) {
    // Debug lines are discarded, unless a log file keeps them.
    Log::setDebugEnabled(Tesra::TerminalLog::Installed());
    Log::Debug("DravoApp.OneTimeAppInit");
    _userSettings = std::make_unique<UserJson>();
    // Trailing slashes are cut because the paths appended later bring their own: "host//" becomes
    // "host", which gives "host/stream" and "host/log".
    _serverHostname = PRODUCTION_SERVER();
    while (!_serverHostname.empty() && _serverHostname.back() == '/') _serverHostname.pop_back();
    Log::Debug("Server Hostname: " + _serverHostname);
    // The device ids are read once, here, and every record and account
    // request of the run carries the cached values.
    PlatformUtils::CacheDeviceIDs();
    _logStream = std::make_unique<LogStream::Stream>();
    LogStream::MetaDataSources meta;
    // The sources are functions because _account does not exist until EveryTimeAppInit; until then
    // the device id comes from the engine, and the account and link ids are empty.
    meta.deviceId = [this] { return _account ? _account->DeviceID() : engine::Device::deviceId(); };
    meta.countryCode = [] { return PlatformUtils::getCountryCode(); };
    meta.accountId = [this] { return _account ? _account->AccountID().value_or("") : std::string(); };
    meta.linkId = [this] { return _account ? _account->LinkID().value_or("") : std::string(); };
    meta.platformName = [] { return PlatformUtils::RuntimePlatformName(); };
    meta.clientVersion = [this] { return CLIENT_VERSION(); };
    _logStream->SetMetaDataSources(std::move(meta));
    LogStream::DeviceInfoSource device;
    device.osVersion = [] { return engine::Device::osDescription(); };
    device.deviceModel = [] { return engine::Device::deviceModel(); };
    device.screen = [](int& width, int& height, double& dpi) {
        const engine::Device::Screen screen = engine::Device::screen();
        width = screen.width;
        height = screen.height;
        dpi = screen.dpi;
    };
    // The platform's stable device id stands in for the phone's system id.
    device.androidId = [] { return PlatformUtils::getAndroidID().value_or(""); };
    device.requestAdvertisingId = [](auto done) { done(PlatformUtils::getAdvertisingID(), std::string()); };
    _logStream->SetDeviceInfoSource(std::move(device));
    // Offline the records stay in their files until a run with the server.
    _logStream->Configure(Tesra::Settings::current().offline ? std::string() : _serverHostname + "/log");
    _staticAssetManifest = std::make_unique<Pellix::StaticAssetManifest>();
    _staticAssetManifest->SetSessionIdSource([this] { return SessionId(); });
    _staticAssetManifest->oneTimeAppInit(_serverHostname);
    // Both stages answer their callback before they return, so the start-up chain runs straight
    // through inside OnAppInit.
    cb(true);
}

void DravoApp::EveryTimeAppInit(const StageCallback& cb) {
    _account = std::make_unique<AccountManager>();
    _clientSessionStartedEvent = std::make_unique<EventBus<std::nullptr_t>>();
    _updateEvent = std::make_unique<EventBus<std::string>>();
    _lateUpdateEvent = std::make_unique<EventBus<std::string>>();
    _appPausedEvent = std::make_unique<EventBus<DravoApp*>>();
    _appResumedEvent = std::make_unique<EventBus<DravoApp*>>();
    _serverDataReadyEvent = std::make_unique<EventBus<std::string>>();
    _clientSessionInProgress = false;
    FrameBus::setUpdate(_updateEvent.get());
    _dravoStream = std::make_unique<DravoProtocol>(std::make_unique<WebSocket>(DravoStreamEndpoint()));
    // Takes the stream by reference and the ready bus by pointer, so both have to be made first.
    _serverData = std::make_unique<Pellix::ServerData>(
        *_dravoStream, [this] { return _account ? _account->AccountID().value_or("") : std::string(); },
        _serverDataReadyEvent.get());
    // The handlers are attached while the stream is not yet started, so the first connection
    // cannot slip past them.
    _dravoStream->connectedEvent.on(EventBus<DravoProtocol*>::Cb(this, &DravoApp::OnDravoConnected));
    _dravoStream->disconnectedEvent.on(EventBus<DravoProtocol*>::Cb(this, &DravoApp::OnDravoDisconnected));
    _dravoStream->channel<SessionChannel>().sessionResolvedEvent.on(
        EventBus<SessionChannel*>::Cb(this, &DravoApp::OnDravoSession));
    FriendChannel::Identity who;
    who.accountId = [this] { return _account ? _account->AccountID().value_or("") : std::string(); };
    who.os = [] { return engine::Device::osDescription(); };
    who.device = [] { return engine::Device::deviceModel(); };
    _dravoStream->channel<FriendChannel>().setIdentity(std::move(who));
    cb(true);
}

void DravoApp::StartDravoStream() {
    if (Tesra::Settings::current().offline) {
        Log::Debug("DravoProtocol: offline (--offline), not connecting");
        return;
    }
    _dravoStream->start();
}

void DravoApp::OnDravoConnected(DravoProtocol* const& proto) {
    const std::string id = proto->connectionid();
    Log::Debug("DravoProtocol: connected, id=" + id);
    if (_logStream) _logStream->WriteEvent("DravoConnect", Document{{"ConnectionID", id}});
}

void DravoApp::OnDravoDisconnected(DravoProtocol* const& proto) {
    const std::string id = proto->connectionid();
    Log::Debug("DravoProtocol: disconnected, id=" + id + ", retry=" + (proto->isListening() ? "True" : "False"));
    if (_logStream) _logStream->WriteEvent("DravoDisconnect", Document{{"ConnectionID", id}});
}

void DravoApp::OnDravoSession(SessionChannel* const& session) {
    OnSessionResolved(session->sessionid(), session->isResumed());
}

double DravoApp::ServerTimeOffset() const {
    return _dravoStream ? _dravoStream->channel<TimeSyncChannel>().offset() : 0.0;
}

std::string DravoApp::SessionId() const {
    return _dravoStream ? _dravoStream->channel<SessionChannel>().sessionid() : std::string();
}

void DravoApp::OpenExtDataFeed(const std::string& accountId, FeedDef::UpdateCallback onUpdate) {
    if (!_dravoStream) return;
    FeedChannel& feeds = _dravoStream->channel<FeedChannel>();
    // The old feeds are closed with the list they were opened with, before it is replaced;
    // otherwise the former account's updates could keep arriving.
    feeds.closeFeeds(_extDataFeeds);
    _extDataFeeds.clear();
    _extDataFeeds.push_back(FeedDef{"sdata.extdata", accountId, std::move(onUpdate)});
    feeds.openFeeds(_extDataFeeds);
}

void DravoApp::OnSessionResolved(const std::string& sessionId, bool resumed) {
    Log::Debug("DravoProtocol: session resolved, sessionid=" + sessionId +
               ", resumed=" + (resumed ? "True" : "False"));
    if (resumed) return;
    if (!_clientSessionInProgress) {
        _clientSessionInProgress = true;
        _clientSessionStartedEvent->fire(nullptr);
    } else {
        // An accepted reload clears the flag, so the next new session fires the started event
        // again. With the base reloadGame, which returns false, the flag stays true and the client
        // session simply goes on.
        _clientSessionInProgress = !reloadGame();
    }
}

void DravoApp::FrameStep() {
    if (_updateEvent) _updateEvent->fire(kUpdateLabel);
    if (_logStream) _logStream->Hooks().Update();
}

void DravoApp::AfterFrameStep() {
    if (_lateUpdateEvent) _lateUpdateEvent->fire(kLateUpdateLabel);
}

void DravoApp::PauseStep(bool pauseStatus) {
    if (_logStream) _logStream->Hooks().OnApplicationPause(pauseStatus);
    if (pauseStatus) {
        if (_appPausedEvent) _appPausedEvent->fire(this);
    } else {
        if (_appResumedEvent) _appResumedEvent->fire(this);
    }
}

void DravoApp::LowMemoryStep() {
    if (_logStream) _logStream->Hooks().OnLowMemory();
}

void DravoApp::QuitStep() {
    if (!_logStream) return;
    // The quit hook comes before the drain, so that what it writes can still be uploaded within
    // the time allowed.
    _logStream->Hooks().OnApplicationQuit();
    Log::Debug("LogStream: " + std::to_string(_logStream->EventRecordsWritten()) + " event records written");
    _logStream->DrainUploads(kQuitUploadSeconds);
}

} // namespace Pellix
