/*
 * Turns application callbacks into events on one borrowed Stream. The first Update runs Start,
 * which fetches the device ids and opens the first session from the completion callback; pause,
 * resume and quit then close and reopen sessions. DeviceInfo reads the screen and system fields
 * anew for each event but takes both ids from the members RequestDeviceIds filled.
 */
#include "telemetry/ApplicationLifecycleHooks.h"

#include <cmath>

#include "core/Log.h"
#include "telemetry/Stream.h"

namespace Pellix::LogStream {

void ApplicationLifecycleHooks::Update()
{
    if (!_started)
        Start();
    _stream.Update();
}

void ApplicationLifecycleHooks::Start()
{
    // Set before the ids are requested, so frames that pass while the answer is pending don't
    // start again.
    _started = true;
    _stream.WriteEvent("OnApplicationStart");
    RequestDeviceIds([this] {
        _stream.WriteEvent("OrvaskDeviceInfo", DeviceInfo());
        SessionStart(false);
    });
}

void ApplicationLifecycleHooks::RequestDeviceIds(std::function<void()> done)
{
    _androidId = _device.androidId ? _device.androidId() : std::string();
    // Without a provider, done runs before this function returns; otherwise it runs whenever the
    // provider answers.
    if (!_device.requestAdvertisingId) {
        _advertisingId.reset();
        done();
        return;
    }
    _device.requestAdvertisingId([this, done = std::move(done)](std::optional<std::string> id, std::string error) {
        // An error is only logged: done still runs, so the first session opens without an
        // advertising id if none came.
        if (!error.empty())
            Log::Warning("RequestAdvertisingIdentifierAsync ERROR: " + error);
        _advertisingId = std::move(id);
        done();
    });
}

bool ApplicationLifecycleHooks::IsTablet(int width, int height, double dpi)
{
    // Written as a negation so that a NaN dpi is rejected too.
    if (!(dpi > 0))
        return false;
    const double w = width / dpi;
    const double h = height / dpi;
    // 1600x2560 at 320 dpi is 5 by 8 inches, diagonal about 9.4: a tablet. 1080x1920 at 480 dpi
    // gives about 4.6: not one.
    return std::sqrt(w * w + h * h) > 6.5;
}

Pellix::Document ApplicationLifecycleHooks::DeviceInfo(const Pellix::Document& extra) const
{
    int width = 0, height = 0;
    double dpi = 0;
    if (_device.screen)
        _device.screen(width, height, dpi);
    Pellix::Document info;
    info.set("OSVersion", _device.osVersion ? _device.osVersion() : std::string());
    info.set("DeviceModel", _device.deviceModel ? _device.deviceModel() : std::string());
    info.set("IsTablet", IsTablet(width, height, dpi));
    info.set("AndroidID", _androidId);
    info.set("AdvertisingID", _advertisingId ? Pellix::Value(*_advertisingId) : Pellix::Value(nullptr));
    for (const auto& member : extra)
        info.set(member.key, member.value);
    return info;
}

void ApplicationLifecycleHooks::SessionStart(bool rotateForegroundId)
{
    // Rotation comes before the id is read, so the event carries the new one; SessionEnd never
    // rotates and so reports the id of the session it closes.
    if (rotateForegroundId)
        _stream.RotateForegroundID();
    _stream.WriteEvent("SessionStart", DeviceInfo({{"SessionID", _stream.ForegroundID()}}));
}

void ApplicationLifecycleHooks::SessionEnd()
{
    _stream.WriteEvent("SessionEnd", DeviceInfo({{"SessionID", _stream.ForegroundID()}}));
}

void ApplicationLifecycleHooks::OnApplicationPause(bool pauseStatus)
{
    if (pauseStatus) {
        isInBackground = true;
        SessionEnd();
        _stream.Flush();
        return;
    }
    isInBackground = false;
    if (!hasUnpaused) {
        hasUnpaused = true;
        return;
    }
    SessionStart(true);
}

void ApplicationLifecycleHooks::OnApplicationQuit()
{
    SessionEnd();
    _stream.WriteEvent("OnApplicationQuit");
    _stream.Flush();
}

void ApplicationLifecycleHooks::OnLowMemory()
{
    if (isInBackground)
        return;
    _stream.WriteLog(std::string("Received the platform's low-memory warning, is in background: ")
                         + (isInBackground ? "True" : "False"),
                     "clientLog");
    _stream.WriteEvent("OnApplicationLowMemory", Pellix::Document{{"IsInBackground", false}});
}

void ApplicationLifecycleHooks::OnDestroy()
{
    _stream.Dispose();
}

} // namespace Pellix::LogStream
