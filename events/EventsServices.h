#pragma once
// EventsServices — what the live events reach outside themselves: the
// account and its rules, the server's clock and address, the realtime
// connection's state, the task runner of the application object, telemetry
// and the flying coins. The application installs them once at start-up
// (GameApp::InstallServices); tests install their own.

#include <cstdint>
#include <functional>
#include <string>

#include "core/EventBus.h"

namespace Pellix {
class AccountManager;
class Document;
class DravoProtocol;
} // namespace Pellix
namespace engine {
class TaskRunner;
}

struct EventsServices {
    Pellix::AccountManager* account = nullptr;
    // Runs the events' stepwise tasks and web requests.
    engine::TaskRunner* tasks = nullptr;
    // The server host name setting ("http://host:port").
    std::string serverHost;
    // Unix milliseconds on the server's clock (the device clock corrected by
    // the realtime connection's time offset).
    std::function<int64_t()> now;
    std::function<bool()> isOnline;
    // The realtime connection's (re)connections; may be null (offline).
    Pellix::EventBus<Pellix::DravoProtocol*>* connected = nullptr;
    std::function<void(const std::string& name, const Pellix::Document& fields)> writeEvent;
    // Gold through the account rules (doubled for members on request), the
    // account sync, and coins flying from the centre of the screen.
    std::function<void(int amount, const std::string& context, bool doubleIfSubscribed)> awardGold;
    std::function<void()> syncWithServer;
    std::function<void(int count)> spawnCoins;
    // The social network's name and picture name of another player (a
    // leaderboard row's "fbid"): `done` once, with nothing when there is
    // none. What arrives is untrusted. Either may be null (no network).
    using ProfileFetch = std::function<void(const std::string& fbid, std::function<void(const std::string*)> done)>;
    ProfileFetch fetchName, fetchPic;

    static void Install(EventsServices services);
    static void Uninstall();
    static bool Installed();
    // std::logic_error when none are installed.
    static EventsServices& Get();
    static Pellix::AccountManager& Account();
    static int64_t Now();
};
