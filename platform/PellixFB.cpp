/*
 * Wraps the sign-in client for the game: each query reads the client's current session, so no copy
 * of the sign-in state is kept here. Init, Authenticate and LogOut change that state and then fire
 * an event, which lets listeners such as the profile label refresh themselves. The Fetch methods
 * hand their result to a callback, with null for a signed-out player.
 */
#include "platform/PellixFB.h"

#include "core/AvatarSet.h"
#include "core/Log.h"
#include "platform/sdk/TesraIdClient.h"

void PellixFB::Init() {
    // Only the first call loads the kept session; the event below fires on each call, so a late
    // listener can be served by calling Init again.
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
        // The caller's callback runs before the listeners of authenticationChanged, and both see
        // the client's state after the attempt. The lambda holds `this`, so the wrapper must
        // outlive a pending sign-in.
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
    // `art` is a local, so the pointer is good only during the call; a callback that needs the
    // text later must copy it.
    cb(&art);
}

namespace {

// Calls of the social network's API need a signed-in player.
bool signedInFor(const Tesra::Sdk::TesraIdClient& client, const char* what) {
    if (client.IsSignedIn()) return true;
    Pellix::Log::Warning(std::string("PellixFB: not logged in; no ") + what);
    return false;
}

} // namespace

void PellixFB::FetchName(const std::string& fbid, std::function<void(const std::string*)> cb) const {
    if (!signedInFor(_client, "profile name")) return cb(nullptr);
    _client.FetchProfile(fbid, [cb = std::move(cb)](const Tesra::Sdk::TesraIdClient::Profile* p) { cb(p ? &p->name : nullptr); });
}

void PellixFB::FetchPic(const std::string& fbid, std::function<void(const std::string*)> cb) const {
    if (!signedInFor(_client, "profile picture")) return cb(nullptr);
    _client.FetchProfile(fbid, [cb = std::move(cb)](const Tesra::Sdk::TesraIdClient::Profile* p) { cb(p ? &p->picture : nullptr); });
}

const std::vector<std::string>& PellixFB::AvatarNames() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> all;
        for (int n = 0; n < Pellix::AvatarSet::COUNT; ++n) all.push_back(Pellix::AvatarSet::Name(n));
        return all;
    }();
    return names;
}

std::string PellixFB::AvatarArt(const std::string& picture) { return Pellix::AvatarSet::Art(picture); }
