/*
 * Connects the notification package, the push-settings server and the game's listeners. Configure
 * stores the settings, drops the old token and calls Initialize, which installs the package's
 * handlers; from there a token report, or a lack of system permission, leads to Login, whose
 * answer fills _userSettings. Reminders go to the package through ScheduleLocal and come back
 * through OnReceived. Scheduling and Update both use the engine's wall clock, so fire times and
 * the current time can be compared directly.
 */
#include "platform/NotificationMgr.h"

#include <nlohmann/json.hpp>

#include "core/LocalStorage.h"
#include "core/Log.h"
#include "core/PercentEncoding.h"
#include "engine/device/Device.h"
#include "engine/time/Clock.h"
#include "platform/PlatformUtils.h"

namespace {

NotificationMgr* g_instance = nullptr;

// Cut before the first "/" unless it opens the text.
std::string beforeSlash(const std::string& s) {
    // "abc/def" gives "abc"; "/abc" is kept whole, since cutting at 0 would leave nothing.
    const size_t slash = s.find('/');
    return slash == std::string::npos || slash == 0 ? s : s.substr(0, slash);
}

} // namespace

std::optional<PushSettings> PushSettings::Parse(const std::string& text) {
    // With exceptions off, broken JSON gives a discarded value, which is no object and so ends in
    // nullopt on the next line.
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object() || !j.contains("allowAll") || !j["allowAll"].is_boolean()) return std::nullopt;
    PushSettings s;
    s.allowAll = j["allowAll"].get<bool>();
    if (auto c = j.find("categories"); c != j.end() && c->is_object()) {
        for (const auto& [name, cat] : c->items()) {
            // One entry that is no object rejects the whole answer, so Login keeps the settings it
            // had. Missing flags below read as false, and a missing name takes the entry's key.
            if (!cat.is_object()) return std::nullopt;
            PushCategory pc;
            pc.name = cat.value("name", name);
            pc.local = cat.value("local", false);
            pc.toast = cat.value("toast", false);
            pc.on = cat.value("on", false);
            s.categories[name] = pc;
        }
    }
    return s;
}

NotificationMgr::NotificationMgr(std::unique_ptr<Tesra::Sdk::NotificationPackage> package)
    : _package(std::move(package)) {
    g_instance = this;
}

NotificationMgr::~NotificationMgr() {
    // A newer manager may have taken the slot; destroying the older one must not clear it.
    if (g_instance == this) g_instance = nullptr;
}

NotificationMgr* NotificationMgr::Instance() { return g_instance; }

void NotificationMgr::Configure(PushNotificationConfig cfg) {
    _cfg = std::move(cfg);
    _pushToken = "";
    Initialize();
}

void NotificationMgr::Initialize(RegisteredCallback onRegistered) {
    // The system's permission prompt has been triggered.
    Pellix::LocalStorage::SaveFileData("systemNotificationPromptSeen", "thumb up dot emoji");
    if (onRegistered) _onRegistered.push_back(std::move(onRegistered));
    Tesra::Sdk::NotificationPackage::Handlers h;
    // Without system permission the log-in goes out at once, with whatever token is held; with
    // permission it waits for tokenRegistered.
    h.initialized = [this] {
        if (!AllowedInSystemSettings()) Login();
    };
    h.tokenRegistered = [this](const std::string& token) {
        // Stored first because Login reads _pushToken. The callbacks stay in the list and run on
        // each token report, so they must tolerate repeats. They must not call Initialize with
        // another callback, which would grow the list during this loop.
        _pushToken = token;
        Login();
        for (const RegisteredCallback& cb : _onRegistered) cb(Pellix::PlatformUtils::getPlatformString(), token);
    };
    // A clicked notification only opens the game.
    h.clicked = [](const Pellix::Document&) {};
    h.received = [this](const std::vector<Tesra::Sdk::ScheduledNotification>& n) { OnReceived(n); };
    _package->Initialize(std::move(h));
}

std::string NotificationMgr::LoginUrl(const PushNotificationConfig& cfg, const std::string& token, bool pushEnabled,
                                      const std::string& platform, const std::string& osDescription,
                                      const std::string& deviceModel) {
    using Pellix::PercentEncoding;
    // This desktop is no iOS device: an ad-hoc build uses the "prod" certificate.
    const std::string cert = cfg.isProdBuild ? "prod" : (!cfg.isAdHocBuild ? "dev" : "prod");
    const std::string info = platform + "/" + beforeSlash(osDescription) + "/" + beforeSlash(deviceModel);
    std::string url = cfg.apiUrl + "login?";
    auto add = [&url, first = true](const char* name, const std::string& value) mutable {
        if (!first) url += "&";
        first = false;
        url += std::string(name) + "=" + PercentEncoding::encode(value);
    };
    add("sku", cfg.sku);
    // A non-production ad-hoc build sends cfg=dev but cert=prod, so the two cannot be derived from
    // each other.
    add("cfg", cfg.isProdBuild ? "prod" : "dev");
    add("uid", cfg.appUserId);
    add("cert", cert);
    add("token", token);
    add("info", info);
    add("did", cfg.deviceId);
    add("pushEnabled", pushEnabled ? "true" : "false");
    add("region", cfg.region);
    add("name", cfg.playerName);
    add("lang", cfg.language);
    return url;
}

void NotificationMgr::Login() {
    // No server address means no log-in; local reminders do not depend on it.
    if (_cfg.apiUrl.empty()) return;
    const std::string url = LoginUrl(_cfg, _pushToken, AllowedInSystemSettings(), Pellix::PlatformUtils::getPlatformString(),
                                     engine::Device::osDescription(), engine::Device::deviceModel());
    _login = engine::WebClient::shared().send(engine::WebRequest::post(url, "", "application/json"), [this](engine::WebResponse& r) {
        ++_loginsAnswered;
        // A failed log-in is left alone: the next token report or start tries again.
        if (!r.ok()) {
            Pellix::Log::Debug("NotificationMgr: push settings log-in failed: " + r.error);
            return;
        }
        if (auto s = PushSettings::Parse(r.body)) _userSettings = std::move(s);
        else Pellix::Log::Warning("NotificationMgr: the push settings answer is not understood");
    });
}

void NotificationMgr::ScheduleLocal(const Notification& n, double when, bool cancelExisting) {
    // Must come before Schedule: the cancel goes by id, which the new entry shares.
    if (cancelExisting) CancelNotification(n._id);
    Tesra::Sdk::ScheduledNotification s;
    s.id = n._id;
    s.title = n._title;
    s.body = n._body;
    s.profile = n._profile;
    s.userData.set("category", n._category);
    if (n._imageUrl) s.userData.set("image_url", *n._imageUrl);
    // For a recurring reminder `when` is both the first delay and the interval: 86400 at time T
    // gives a first firing at T + 86400 and a repeat of 86400 seconds.
    s.fireAt = engine::Clock::current().wallClock() + when;
    s.repeatSeconds = n._recurring ? when : 0;
    _package->Schedule(std::move(s));
}

void NotificationMgr::CancelNotification(int id) { _package->Cancel(id); }

bool NotificationMgr::AllowedInSystemSettings() { return _package->AllowedBySystem(); }

bool NotificationMgr::AllowedInApp() const { return _package->PushEnabled() && _package->LocalEnabled(); }

void NotificationMgr::ToggleNotifications(bool on) {
    _package->SetPushEnabled(on);
    _package->SetLocalEnabled(on);
}

void NotificationMgr::Update(bool inForeground) { _package->Update(engine::Clock::current().wallClock(), inForeground); }

void NotificationMgr::OnReceived(const std::vector<Tesra::Sdk::ScheduledNotification>& notifications) {
    for (const Tesra::Sdk::ScheduledNotification& n : notifications) {
        // Cancelled before the event fires, so a listener may schedule the same id again without
        // losing it. A missing or non-string category is still announced, as an empty string.
        CancelNotification(n.id);
        const Pellix::Value* category = n.userData.find("category");
        notificationReceived.fire(category && category->isString() ? category->asString() : std::string());
    }
}
