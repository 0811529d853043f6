#pragma once
// Who may use the operator console. The operator token is set by
// `tesra-server admin token` (printed once; only its BLAKE2b hash is
// stored). Signing in with it opens a session held in the server's memory:
// the browser keeps its id in an HttpOnly, SameSite=Strict cookie, and every
// state-changing request carries the session's CSRF token and an Origin of
// this server. A restart signs everyone out.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "server/Router.h"

namespace tesra::server {

namespace store {
class Store;
}

// Draws a new operator token, stores its hash (replacing the previous one,
// which no longer signs in) and returns it.
std::string setOperatorToken(store::Store& store);
// Whether `token` is the operator token; false when none was set.
bool isOperatorToken(store::Store& store, std::string_view token);

class ConsoleSessions {
public:
    // A session ends after this long without a request.
    static constexpr int64_t kIdleMs = 12LL * 3600 * 1000;
    static constexpr const char* kCookie = "tesra_console";

    struct Opened {
        std::string id, csrf;
    };
    Opened open(int64_t nowMs);
    // The session's CSRF token when `id` is a live session (which it keeps
    // alive), or nullopt.
    std::optional<std::string> csrfOf(std::string_view id, int64_t nowMs);
    void close(std::string_view id);

private:
    struct Session {
        std::string csrf;
        int64_t lastSeenMs = 0;
    };
    std::mutex _mutex;
    std::unordered_map<std::string, Session> _byIdHash;  // by the hash of the id
};

// The value of cookie `name` in the request's Cookie header, or "".
std::string cookieValue(const HttpRequest& request, std::string_view name);

// Whether the request's Origin names this server (the Host it was sent to).
// Browsers send Origin with every POST; a request without one is refused.
bool sameOrigin(const HttpRequest& request);

// Wraps console handlers with the checks above.
class ConsoleGuard {
public:
    explicit ConsoleGuard(std::shared_ptr<ConsoleSessions> sessions) : _sessions(std::move(sessions)) {}

    // A page: without a session, a redirect to the sign-in page. The handler
    // gets the session's CSRF token.
    using PageHandler = std::function<HttpResponse(const HttpRequest&, const std::string& csrf)>;
    Router::Handler page(PageHandler handler) const;
    // An API call or a static file: 401 without a session; a POST also needs
    // the session's CSRF token in X-CSRF-Token and a same Origin (403).
    Router::Handler api(Router::Handler handler) const;

    // The live session's CSRF token, or nullopt.
    std::optional<std::string> session(const HttpRequest& request) const;
    ConsoleSessions& sessions() const { return *_sessions; }

private:
    std::shared_ptr<ConsoleSessions> _sessions;  // the handlers share it
};

// Headers of every console answer: no caching, no framing, scripts and
// styles only from this server.
void addConsoleHeaders(HttpResponse& response);

} // namespace tesra::server
