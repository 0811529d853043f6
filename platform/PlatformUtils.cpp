/*
 * Answers questions about the device by passing them to the engine and to the telemetry helpers,
 * which own the platform word and the tablet rule. The device ids are the only state:
 * CacheDeviceIDs fills them, and the getters return what was stored without asking the engine
 * again.
 */
#include "platform/PlatformUtils.h"

#include "core/Log.h"
#include "engine/device/Device.h"
#include "telemetry/ApplicationLifecycleHooks.h"
#include "telemetry/Stream.h"

namespace Pellix {

namespace {
std::optional<std::string> g_androidID;
std::optional<std::string> g_advertisingID;
bool g_cached = false;
} // namespace

std::string PlatformUtils::RuntimePlatformName() { return "LinuxPlayer"; }

std::string PlatformUtils::getPlatformString() { return LogStream::Stream::PlatformWord(RuntimePlatformName()); }

std::string PlatformUtils::getCountryCode() { return engine::Device::localeCountry(); }

std::string PlatformUtils::currentDesiredLanguage() { return engine::Device::localeLanguage(); }

void PlatformUtils::CacheDeviceIDs(std::function<void()> callback) {
    g_androidID = engine::Device::deviceId();
    // The desktop answers at once, without an error: it has no advertising id.
    g_advertisingID = engine::Device::advertisingId();
    // Set before the callback runs, so the callback can already read both ids and finds
    // DeviceIDsCached true.
    g_cached = true;
    if (callback) callback();
}

const std::optional<std::string>& PlatformUtils::getAndroidID() { return g_androidID; }
const std::optional<std::string>& PlatformUtils::getAdvertisingID() { return g_advertisingID; }
bool PlatformUtils::DeviceIDsCached() { return g_cached; }

bool PlatformUtils::isTablet() {
    const engine::Device::Screen s = engine::Device::screen();
    // A 1920x1080 screen at 96 dpi has a diagonal of about 22.9 inches, well over the 6.5 inch
    // limit.
    return LogStream::ApplicationLifecycleHooks::IsTablet(s.width, s.height, s.dpi);
}

void PlatformUtils::logNative(const std::string& data) { Log::Debug(data); }

} // namespace Pellix
