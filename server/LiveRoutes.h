#pragma once
// The routes of the realtime and live-event areas (each in its own file).

#include <optional>
#include <string>

namespace tesra::server {

class Router;
struct Services;
namespace store {
struct EventPlayer;
}

// WebSocket "/stream": the realtime protocol (StreamSession).
void registerStreamRoutes(Router& router, Services& services);
// PUT /api/lbevents/{current,score,leaderboard,claim}.
void registerEventRoutes(Router& router, Services& services);
// POST /push/login.
void registerPushRoutes(Router& router, Services& services);
// GET /friend/invite/PUBLIC_ID.
void registerFriendRoutes(Router& router, Services& services);
// /api/tesraid/{register,login,logout,profile}: Tesra ID sign-in.
void registerTesraIdRoutes(Router& router, Services& services);

// How the account shows on leaderboards (from its stored document); nullopt
// when the server holds no document for it.
std::optional<store::EventPlayer> eventPlayer(Services& services, const std::string& account);

} // namespace tesra::server
