#pragma once
// Maps method and path to a handler. Each feature area registers its routes
// in its own file (registerAccountRoutes(Router&, Services&) and so on, all
// called from server/Routes.cpp), so areas grow without touching each other.
//
// Handlers run on one of the server's worker threads and may block on the
// store; they must be safe to call from several threads at once. A handler
// throws BadRequest for input it refuses; the router answers it as
// {"error": "..."} with the exception's status, and any other exception as a
// 500 (logged), never a crash.
//
// WebSocket upgrades: addWebSocket(path, hook) claims a path for upgrade
// requests (server/WebSocket.h); the session performs the handshake and
// hands the connection to the hook.

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "server/Http.h"
#include "server/WebSocket.h"

namespace tesra::server {

class Router {
public:
    using Handler = std::function<HttpResponse(const HttpRequest&)>;

    // Bodies above this are refused with 413 unless a route allows more.
    static constexpr size_t kDefaultBodyLimit = 64 * 1024;

    // One handler per method and exact path; a second add() for the same
    // pair replaces the first. `bodyLimit` bounds the request body in bytes.
    void add(std::string method, std::string path, Handler handler, size_t bodyLimit = kDefaultBodyLimit);
    void addWebSocket(std::string path, WebSocketHook hook);
    // A handler for every path that starts with `prefix` (and goes on) and
    // that no exact route claims; the longest matching prefix wins.
    void addPrefix(std::string method, std::string prefix, Handler handler);

    // The body limit of the route that `method` and `path` reach (the default
    // when none): the session reads the headers first and bounds the body by it.
    size_t bodyLimit(std::string_view method, std::string_view path) const;
    // The upgrade hook for `path`, or nullptr.
    const WebSocketHook* webSocket(std::string_view path) const;

    // Runs the matching handler: 404 for an unknown path, 405 for a known
    // path with another method; errors as described above.
    HttpResponse handle(const HttpRequest& request) const;

private:
    struct Route {
        Handler handler;
        size_t bodyLimit;
    };
    // path → method → route
    std::map<std::string, std::map<std::string, Route, std::less<>>, std::less<>> _routes;
    std::map<std::string, WebSocketHook, std::less<>> _sockets;
    // prefix → method → handler
    std::map<std::string, std::map<std::string, Handler, std::less<>>, std::less<>> _prefixes;
};

} // namespace tesra::server
