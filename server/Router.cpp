#include "server/Router.h"

#include <exception>

#include "server/ServerLog.h"

namespace tesra::server {

void Router::add(std::string method, std::string path, Handler handler, size_t bodyLimit) {
    _routes[std::move(path)][std::move(method)] = Route{std::move(handler), bodyLimit};
}

void Router::addWebSocket(std::string path, WebSocketHook hook) { _sockets[std::move(path)] = std::move(hook); }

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
    auto p = _routes.find(request.path);
    if (p == _routes.end()) return HttpResponse::error(404, "no such endpoint");
    auto m = p->second.find(request.method);
    if (m == p->second.end()) return HttpResponse::error(405, "method not allowed here");
    try {
        return m->second.handler(request);
    } catch (const BadRequest& e) {
        return HttpResponse::error(e.status(), e.what());
    } catch (const nlohmann::json::exception& e) {
        // A type the handler did not check first: still the client's input.
        return HttpResponse::error(400, std::string("malformed request: ") + e.what());
    } catch (const std::exception& e) {
        log::warning(request.method + " " + request.path + ": " + e.what());
        return HttpResponse::error(500, "internal error");
    }
}

} // namespace tesra::server
