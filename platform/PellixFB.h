#pragma once
// PellixFB — the game's social-network wrapper: login, the profile name and
// picture. On the desktop the social network is the Tesra ID
// (Tesra::Sdk::TesraIdClient): the user id is the ID's link id, the profile
// picture one of the game's avatars.
//
//   fb.Init();                                   // start-up, once the account is loaded
//   fb.Authenticate([](bool ok, const std::string& text) { ... });
//   if (fb.IsLoggedIn()) account.UpdateAccountLinkID(fb.UserID(), pos);
//   fb.FetchUserName([](const std::string* name) { ... });   // null: none
//   fb.FetchName(otherUserId, [](const std::string* name) { ... });
//
// The connect button, the profile widgets and the settings popup use it.

#include <functional>
#include <string>
#include <vector>

#include "core/EventBus.h"

namespace Tesra::Sdk {
class TesraIdClient;
}

class PellixFB {
public:
    explicit PellixFB(Tesra::Sdk::TesraIdClient& client) : _client(client) {}
    PellixFB(const PellixFB&) = delete;
    PellixFB& operator=(const PellixFB&) = delete;

    // The wrapper the application made, or nullptr.
    static PellixFB* Instance() { return _instance; }
    static void SetInstance(PellixFB* fb) { _instance = fb; }

    Pellix::EventBus<bool> OnInitComplete;
    Pellix::EventBus<bool> authenticationChanged;

    // Initialises the SDK once (the kept sign-in is read), reports the app
    // activation and fires OnInitComplete(true).
    void Init();
    bool IsInitialized() const { return _initialized; }

    // Logs in with the read permissions "public_profile" and "email": the
    // callback gets (success, text) and authenticationChanged fires with the
    // same success. Cancelled: (false, "").
    void Authenticate(std::function<void(bool, const std::string&)> completionCallback);
    void LogOut();
    bool IsLoggedIn() const;
    // The current session's user id ("" when logged out).
    std::string UserID() const;

    // The profile name, or null when logged out.
    void FetchUserName(const std::function<void(const std::string*)>& cb) const;
    // The profile picture's artwork (an avatar of the game), or null.
    void FetchUserPic(const std::function<void(const std::string*)>& cb) const;

    // Another player's profile name, and picture name (one of the game's
    // avatar set), by user id, as the server gives them: untrusted, for the
    // caller to check. Null when logged out or when there is none.
    void FetchName(const std::string& fbid, std::function<void(const std::string*)> cb) const;
    void FetchPic(const std::string& fbid, std::function<void(const std::string*)> cb) const;

    // The game's avatar set: artwork for a picture name, or the first
    // avatar's for one the game does not have.
    static const std::vector<std::string>& AvatarNames();
    static std::string AvatarArt(const std::string& picture);

private:
    Tesra::Sdk::TesraIdClient& _client;
    bool _initialized = false;
    static inline PellixFB* _instance = nullptr;
};
