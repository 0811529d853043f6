#pragma once
// SocialServices — what the social features reach outside the platform
// folder: the social wrapper, the game's account rules, telemetry, the URL
// opener, the popup layer's toasts and the settings they build links from.
// The application installs them once at start-up.

#include <functional>
#include <string>

namespace Pellix {
class Document;
class TesraAccount;
} // namespace Pellix
class PellixFB;

struct SocialServices {
    PellixFB* fb = nullptr;
    Pellix::TesraAccount* tesraAccount = nullptr;
    // The application's product name and production server base URL.
    std::string productName = "Tesra";
    std::string serverUrl;
    std::function<void(const std::string& name, const Pellix::Document& fields)> writeEvent{};
    // Opens a URL with the desktop's handler; false when it could not.
    std::function<bool(const std::string& url)> openUrl{};
    std::function<void(const std::string& body, const std::string& title)> showToast{};
    // Sends a friend's invitation code to the game server; `done(accepted,
    // the text to show the player)`.
    std::function<void(const std::string& code, std::function<void(bool, const std::string&)> done)> acceptInviteCode{};

    static void Install(SocialServices services);
    static void Uninstall();
    static SocialServices* Get();

    // Logged in to the social network, or an account with a valid link id.
    static bool Authenticated();
};
