#pragma once
// Pellix::PellixAF — install attribution. On this desktop its records go
// into the game's own telemetry stream, which the game server stores:
//
//   "AttributionInstall"  the first start of a data folder
//   "AttributionLaunch"   every start (once per process)
//   "af_purchase"         every completed purchase (TrackPurchase)
//
// The start-up records carry the app id, the invite link id, the customer
// user id (the account id) and the device id; never the developer key.

#include <optional>
#include <string>

namespace Pellix {

namespace LogStream {
class Stream;
}

class PellixAF {
public:
    static constexpr const char* INSTALL_MARKER_FILE = "attribution_installed";

    struct Config {
        std::string devKey;
        std::string appId;
        std::string inviteLinkId;
        std::string customerUserId;       // the account id
        std::optional<std::string> androidId;
    };
    // Once per process; later calls do nothing.
    static void Start(const Config& config, LogStream::Stream& stream);
    static bool Started();
    // Reports the purchase as "af_purchase" (nothing before Start).
    static void TrackPurchase(const std::string& description, double amount, const std::string& isoCurrencyCode);
    // amount × 0.7 in decimal arithmetic, as decimal text (0.99 → "0.693").
    static std::string RevenueText(double amount);

    // The application object is gone: the next start-up runs afresh.
    static void Shutdown();
};

} // namespace Pellix
