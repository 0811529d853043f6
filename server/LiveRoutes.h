#pragma once
// The routes of the realtime and live-event areas (each in its own file).

namespace tesra::server {

class Router;
struct Services;

// WebSocket "/stream": the realtime protocol (StreamSession).
void registerStreamRoutes(Router& router, Services& services);
// PUT /api/lbevents/{current,score,leaderboard,claim}.
void registerEventRoutes(Router& router, Services& services);
// POST /push/login.
void registerPushRoutes(Router& router, Services& services);

} // namespace tesra::server
