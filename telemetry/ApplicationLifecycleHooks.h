#pragma once
// The per-frame driver of the log stream, and the writer of the
// application's lifecycle events:
//
//   first frame      "OnApplicationStart"; then, once the device ids are
//                    known, "OrvaskDeviceInfo" and "SessionStart"
//   every frame      the log stream's Update
//   paused           "SessionEnd", then both current chunk files are closed
//                    and queued
//   resumed          (not the first time) a new foreground id, "SessionStart"
//   quit             "SessionEnd", "OnApplicationQuit", flush
//   low memory       (in the foreground) a log record and
//                    "OnApplicationLowMemory"
//   destroyed        the log stream is disposed
//
// The log stream makes the hooks at Configure; the application object
// forwards the engine's calls to them. Main thread only.

#include <functional>
#include <optional>
#include <string>

#include "core/Value.h"

namespace Pellix::LogStream {

class Stream;

// What the platform tells about the device.
struct DeviceInfoSource {
    std::function<std::string()> osVersion;   // "OSVersion"
    std::function<std::string()> deviceModel; // "DeviceModel"
    // Screen size in pixels and dots per inch (0: unknown).
    std::function<void(int& width, int& height, double& dpi)> screen;
    // The platform's stable device id ("AndroidID"); read synchronously.
    std::function<std::string()> androidId;
    // Asks for the advertising identifier; `done` gets it (nullopt: the
    // platform has none) and an error text (empty when none), maybe later.
    std::function<void(std::function<void(std::optional<std::string>, std::string)> done)> requestAdvertisingId;
};

class ApplicationLifecycleHooks {
public:
    ApplicationLifecycleHooks(Stream& stream, DeviceInfoSource device) : _stream(stream), _device(std::move(device)) {}

    // Per frame; the first call starts the hooks.
    void Update();
    // pauseStatus true: the application went to the background.
    void OnApplicationPause(bool pauseStatus);
    void OnApplicationQuit();
    void OnLowMemory();
    void OnDestroy();

    bool HasStarted() const { return _started; }
    bool hasUnpaused = false;
    bool isInBackground = false;

    // The device-information fields ("OSVersion", "DeviceModel", "IsTablet",
    // "AndroidID", "AdvertisingID") followed by `extra`.
    Pellix::Document DeviceInfo(const Pellix::Document& extra = {}) const;
    // Diagonal over 6.5 inches; false without a positive dpi.
    static bool IsTablet(int width, int height, double dpi);

private:
    void Start();
    void RequestDeviceIds(std::function<void()> done);
    void SessionStart(bool rotateForegroundId);
    void SessionEnd();

    Stream& _stream;
    DeviceInfoSource _device;
    bool _started = false;
    std::string _androidId;
    std::optional<std::string> _advertisingId;
};

} // namespace Pellix::LogStream
