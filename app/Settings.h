#pragma once
// The application's fixed settings, in one place. Each has a default here and
// can be overridden from the command line (main.cpp) or the environment; no
// call site spells a value of its own.
//
//   setting                 flag           environment                default
//   game server base URL    --server URL   TESRA_SERVER_URL           http://127.0.0.1:8787
//                           --offline      (none)                     kOfflineServerUrl, and no realtime connection
//   notification service    (none)         TESRA_NOTIFY_URL           http://127.0.0.1:8788
//   attribution app id      (none)         TESRA_ATTRIBUTION_APP_ID   tesra.desktop
//   attribution link id     (none)         TESRA_ATTRIBUTION_LINK_ID  tsra
//   attribution dev key     (none)         TESRA_ATTRIBUTION_DEV_KEY  (empty: attribution off)
//   support mail address    (none)         TESRA_SUPPORT_EMAIL        support@tesra.example
//   house ads               --ads MODE     TESRA_ADS                  serve (fail: every ad fails to load,
//                                                                     never: no ad ever loads)
//   ad service app key      (none)         TESRA_ADS_KEY              5e1f0c2a

#include <string>

namespace Tesra {

struct Settings {
    // The base URL of --offline: a scheme no request can use, so every server
    // request fails at once, without network traffic, as with no network.
    static constexpr const char* kOfflineServerUrl = "offline://none";

    std::string serverUrl = "http://127.0.0.1:8787";
    std::string notificationServiceUrl = "http://127.0.0.1:8788";
    std::string attributionAppId = "tesra.desktop";
    std::string attributionLinkId = "tsra";
    std::string attributionDevKey;
    std::string supportEmail = "support@tesra.example";
    std::string adsMode = "serve";
    std::string adsAppKey = "5e1f0c2a";
    // No window and no sound device (--headless): audio plays on a silent
    // device that still advances and records what played.
    bool headless = false;
    // Show the debug lines too (--verbose).
    bool verbose = false;
    // No realtime connection to the game server (--offline sets it).
    bool offline = false;

    // The settings in force: defaults, then the environment, then whatever
    // main() set from the command line.
    static Settings& current();
    // Applies the environment variables above to `current()`.
    static void loadEnvironment();
};

} // namespace Tesra
