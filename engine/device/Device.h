#pragma once
// Facts about the machine the game runs on, for telemetry and the account
// layer. All members are class-level and safe to call from any thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class Device {
public:
    // The kernel and the distribution: "Linux 6.1.0-18-amd64 / Debian GNU/Linux 12 (bookworm)".
    static std::string osDescription();
    // Maker and product from the firmware tables when they say something
    // ("LENOVO 20XW0055GE"); otherwise "Linux PC (<architecture>)".
    static std::string deviceModel();
    // The lower-case platform word: "linux".
    static std::string platformName();

    // Screen size in pixels and dots per inch, set by the window code from the
    // display it opens on. Without a window (headless): 1080 x 1920 at 0 dpi,
    // 0 meaning the platform reports no dpi.
    struct Screen {
        int width = 1080;
        int height = 1920;
        double dpi = 0.0;
    };
    static Screen screen();
    static void setScreen(int width, int height, double dpi);

    // The locale's country code ("US" for "en_US.UTF-8"), from LC_ALL, else
    // LC_MESSAGES, else LANG; empty when unknown ("C", "POSIX", unset).
    static std::string localeCountry();
    // The locale's language code, lower-cased ("en"); empty when unknown.
    static std::string localeLanguage();
    // The same for a given locale name (what the two above parse).
    static std::string countryOf(std::string_view localeName);
    static std::string languageOf(std::string_view localeName);

    // A stable id for this machine and this game: 32 lower-case hex digits of
    // HMAC-SHA-256 keyed with the machine id (/etc/machine-id, else
    // /var/lib/dbus/machine-id) over "tesra". The machine id itself never
    // leaves this class. Without a machine id, a random id is made once and
    // kept in the data folder ("device_id"), so the id stays stable.
    static std::string deviceId();
    // The derivation, for a given machine id.
    static std::string deviceIdFor(std::string_view machineId);
    // There is no advertising id on this platform.
    static std::optional<std::string> advertisingId() { return std::nullopt; }

    // Tests: read the machine id from another file (empty path: the system's
    // files) and forget the cached id.
    static void setMachineIdFile(const std::filesystem::path& path);
};

} // namespace engine
