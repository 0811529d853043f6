/*
 * Maps a request's path and method to a registered handler and turns whatever the handler throws
 * into an HTTP response. Exact paths are tried first, and prefixes only when no exact path
 * matches; WebSocket hooks sit in a table of their own. Nothing here locks, so registration has to
 * finish before several threads start looking up routes.
 */
#include "server/Router.h"

#include <exception>

#include "server/ServerLog.h"

namespace tesra::server {

void Router::add(std::string method, std::string path, Handler handler, size_t bodyLimit) {
    // Registering the same path and method again replaces the earlier handler and its limit.
    _routes[std::move(path)][std::move(method)] = Route{std::move(handler), bodyLimit};
}

void Router::addPrefix(std::string method, std::string prefix, Handler handler) {
    _prefixes[std::move(prefix)][std::move(method)] = std::move(handler);
}

void Router::addWebSocket(std::string path, WebSocketHook hook) { _sockets[std::move(path)] = std::move(hook); }

// Only exact routes carry their own limit: POST /log gets its 4 MiB, while prefix routes, unknown
// paths and unregistered methods get the default.
size_t Router::bodyLimit(std::string_view method, std::string_view path) const {
    auto p = _routes.find(path);
    if (p == _routes.end()) return kDefaultBodyLimit;
    auto m = p->second.find(method);
    return m == p->second.end() ? kDefaultBodyLimit : m->second.bodyLimit;
}

const WebSocketHook* Router::webSocket(std::string_view path) const {
    auto it = _sockets.find(path);
    return it == _sockets.end() ? nullptr : &it->second;
}

HttpResponse Router::handle(const HttpRequest& request) const {
    const Handler* handler = nullptr;
    if (auto p = _routes.find(request.path); p != _routes.end()) {
        auto m = p->second.find(request.method);
        // A known path with another method ends here; prefixes are not tried.
        if (m == p->second.end()) return HttpResponse::error(405, "method not allowed here");
        handler = &m->second.handler;
    } else {
        // In ascending key order a longer prefix sorts after the shorter one it extends, so
        // walking backwards tries "/a/b/" before "/a/".
        for (auto it = _prefixes.rbegin(); it != _prefixes.rend() && !handler; ++it) {
            // The path must go on past the prefix: "/a/" alone does not match the prefix "/a/",
            // but "/a/x" does.
            if (request.path.size() <= it->first.size() || request.path.compare(0, it->first.size(), it->first) != 0)
                continue;
            auto m = it->second.find(request.method);
            if (m == it->second.end()) return HttpResponse::error(405, "method not allowed here");
            handler = &m->second;
        }
        if (!handler) return HttpResponse::error(404, "no such endpoint");
    }
    // The JSON exception derives from std::exception, so its handler must stay ahead of the
    // general one, or malformed input would be answered with 500.
    try {
        return (*handler)(request);
    } catch (const BadRequest& e) {
        return HttpResponse::error(e.status(), e.what());
    } catch (const nlohmann::json::exception& e) {
        // A type the handler did not check first: still the client's input.
        return HttpResponse::error(400, std::string("malformed request: ") + e.what());
    } catch (const std::exception& e) {
        // The detail goes to the log only; the client gets a fixed text.
        log::warning(request.method + " " + request.path + ": " + e.what());
        return HttpResponse::error(500, "internal error");
    }
}

} // namespace tesra::server
