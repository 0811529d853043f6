#pragma once
// The application's fixed settings, in one place. Each has a default here and
// can be overridden from the command line (main.cpp) or the environment; no
// call site spells a value of its own.
//
//   setting                 flag           environment                default
//   game server base URL    --server URL   TESRA_SERVER_URL           http://127.0.0.1:8787
//                           --offline      (none)                     kOfflineServerUrl, and no realtime connection
//   push-settings server    (none)         TESRA_NOTIFY_URL           (empty: the game server's /push/)
//   attribution app id      (none)         TESRA_ATTRIBUTION_APP_ID   tesra.desktop
//   attribution link id     (none)         TESRA_ATTRIBUTION_LINK_ID  tsra
//   attribution dev key     (none)         TESRA_ATTRIBUTION_DEV_KEY  (empty: attribution off)
//   support mail address    (none)         TESRA_SUPPORT_EMAIL        support@tesra.example
//   house ads               --ads MODE     TESRA_ADS                  serve (fail: every ad fails to load,
//                                                                     never: no ad ever loads)
//   ad service app key      (none)         TESRA_ADS_KEY              5e1f0c2a
//   store page (no scheme)  (none)         TESRA_STORE_HOST           tesra.example/download

#include <string>

namespace Tesra {

struct Settings {
    // The base URL of --offline: a scheme no request can use, so every server
    // request fails at once, without network traffic, as with no network.
    static constexpr const char* kOfflineServerUrl = "offline://none";

    std::string serverUrl = "http://127.0.0.1:8787";
    // The push-settings server's base URL, ending in "/"; empty: the game
    // server's "/push/". The user setting "epnsIP" overrides it.
    std::string notificationServiceUrl;
    std::string attributionAppId = "tesra.desktop";
    std::string attributionLinkId = "tsra";
    std::string attributionDevKey;
    std::string supportEmail = "support@tesra.example";
    std::string adsMode = "serve";
    std::string adsAppKey = "5e1f0c2a";
    // The offers the game makes on its own (membership, sale, rating); tests
    // that are not about them turn them off.
    bool offers = true;
    // The game's page in the app store, before its percent-encoded id.
    std::string storePageBase = "https://tesra.example/app/details?id=";
    // Where the update prompts send the player when the server names no
    // store page: a host and path without scheme.
    std::string storeHost = "tesra.example/download";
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
