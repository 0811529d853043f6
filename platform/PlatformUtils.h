#pragma once
// Pellix::PlatformUtils — the small facts about the device that telemetry and
// the account layer send to the server: the platform word, the locale's
// country and language, the device ids (cached once per run by
// CacheDeviceIDs at start-up) and whether the screen counts as a tablet.
// All members are class-level. Main thread only.
//
// On this desktop the "Android id" is the engine's stable device id (an
// app-specific hash of the machine id) and there is no advertising id.

#include <functional>
#include <optional>
#include <string>

namespace Pellix {

class PlatformUtils {
public:
    // The engine's name for the runtime platform ("LinuxPlayer").
    static std::string RuntimePlatformName();
    // RuntimePlatformName without its first "Player", lower-cased: "linux".
    static std::string getPlatformString();
    // The locale's country code ("US"); may be empty.
    static std::string getCountryCode();
    // The locale's language code, lower-cased ("en"); may be empty.
    static std::string currentDesiredLanguage();

    // Reads the device id, then asks for the advertising id; `callback` runs
    // once the answer is in (at once on this platform). A missing
    // advertising id is kept as none and the callback still runs.
    static void CacheDeviceIDs(std::function<void()> callback = {});
    // The cached values: none before CacheDeviceIDs.
    static const std::optional<std::string>& getAndroidID();
    static const std::optional<std::string>& getAdvertisingID();
    static bool DeviceIDsCached();

    // The screen's diagonal exceeds 6.5 inches (never without a dpi).
    static bool isTablet();
    static void logNative(const std::string& data);
};

} // namespace Pellix
