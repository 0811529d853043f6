/*
 * Holds the one process-wide settings object, created with its defaults on first use, and overlays
 * environment variables on it.
 */
#include "app/Settings.h"

#include <cstdlib>

namespace Tesra {

Settings& Settings::current() {
    static Settings s;
    return s;
}

void Settings::loadEnvironment() {
    auto take = [](const char* name, std::string& into) {
        // An unset or empty variable leaves the earlier value, so the environment can replace a
        // setting but not blank it.
        if (const char* v = std::getenv(name); v && *v) into = v;
    };
    Settings& s = current();
    take("TESRA_SERVER_URL", s.serverUrl);
    take("TESRA_ADS", s.adsMode);
    take("TESRA_ADS_KEY", s.adsAppKey);
    take("TESRA_NOTIFY_URL", s.notificationServiceUrl);
    take("TESRA_ATTRIBUTION_APP_ID", s.attributionAppId);
    take("TESRA_ATTRIBUTION_LINK_ID", s.attributionLinkId);
    take("TESRA_ATTRIBUTION_DEV_KEY", s.attributionDevKey);
    take("TESRA_SUPPORT_EMAIL", s.supportEmail);
}

} // namespace Tesra
