#include "platform/PellixFB.h"

#include "core/Log.h"
#include "platform/sdk/TesraIdClient.h"

void PellixFB::Init() {
    if (!_initialized) {
        _client.Load();
        _initialized = true;
    }
    Pellix::Log::Debug("PellixFB: app activated");
    OnInitComplete.fire(true);
}

void PellixFB::Authenticate(std::function<void(bool, const std::string&)> completionCallback) {
    // The Tesra ID grants the profile (name and picture) and nothing else:
    // "public_profile" and "email" ask for no more than it gives.
    _client.SignIn([this, completionCallback](bool ok, const std::string& text) {
        if (completionCallback) completionCallback(ok, text);
        authenticationChanged.fire(ok);
    });
}

void PellixFB::LogOut() {
    _client.SignOut();
    authenticationChanged.fire(false);
}

bool PellixFB::IsLoggedIn() const { return _client.IsSignedIn(); }

std::string PellixFB::UserID() const {
    const auto& s = _client.CurrentSession();
    return s ? s->linkId : std::string();
}

void PellixFB::FetchUserName(const std::function<void(const std::string*)>& cb) const {
    const auto& s = _client.CurrentSession();
    if (!s) Pellix::Log::Warning("PellixFB: not logged in; no profile name");
    cb(s ? &s->name : nullptr);
}

void PellixFB::FetchUserPic(const std::function<void(const std::string*)>& cb) const {
    const auto& s = _client.CurrentSession();
    if (!s) {
        Pellix::Log::Warning("PellixFB: not logged in; no profile picture");
        cb(nullptr);
        return;
    }
    const std::string art = AvatarArt(s->picture);
    cb(&art);
}

const std::vector<std::string>& PellixFB::AvatarNames() {
    static const std::vector<std::string> names = {"avatar-1", "avatar-2", "avatar-3", "avatar-4", "avatar-5", "avatar-6"};
    return names;
}

std::string PellixFB::AvatarArt(const std::string& picture) {
    for (const std::string& n : AvatarNames())
        if (n == picture) return "art/avatars/" + n + ".svg";
    return "art/avatars/" + AvatarNames().front() + ".svg";
}
