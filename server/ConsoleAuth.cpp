/*
 * Decides who may use the operator console. One operator token exists, kept in the store only as a
 * hash; sessions live in this process's memory, so a restart ends them. Opening a session yields
 * an id and a CSRF token. Later requests bring the id in a cookie, and the guard looks it up,
 * renews it and hands the CSRF token to pages or compares it for API calls.
 */
#include "server/ConsoleAuth.h"

#include <sodium.h>

#include "server/TesraId.h"
#include "server/UnixTime.h"
#include "server/store/Store.h"

namespace tesra::server {

namespace {

constexpr const char* kTopic = "console";
constexpr const char* kOwner = "operator";

// Gives an empty text when no token was set or the document is malformed; isOperatorToken() takes
// that as "nobody gets in".
std::string storedTokenHash(store::Store& store) {
    auto text = store.documents().get(kTopic, kOwner);
    if (!text) return {};
    auto doc = nlohmann::json::parse(*text, nullptr, false);
    if (!doc.is_object() || !doc.contains("token_hash") || !doc["token_hash"].is_string()) return {};
    return doc["token_hash"].get<std::string>();
}

bool sameText(std::string_view a, std::string_view b) {
    // sodium_memcmp needs equal lengths, so the sizes are compared first. It takes the same time
    // wherever the texts differ, unlike ==.
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

std::string setOperatorToken(store::Store& store) {
    const std::string token = TesraIdCrypto::newToken();
    store.documents().put(kTopic, kOwner, nlohmann::json{{"token_hash", TesraIdCrypto::tokenHash(token)}}.dump());
    // The caller has to show the token now: only its hash was stored, so it cannot be read back
    // later.
    return token;
}

bool isOperatorToken(store::Store& store, std::string_view token) {
    const std::string stored = storedTokenHash(store);
    // The size limit keeps overlong input from being hashed.
    if (stored.empty() || token.empty() || token.size() > 256) return false;
    return sameText(stored, TesraIdCrypto::tokenHash(token));
}

ConsoleSessions::Opened ConsoleSessions::open(int64_t nowMs) {
    Opened s{TesraIdCrypto::newToken(), TesraIdCrypto::newToken()};
    std::lock_guard lock(_mutex);
    // Idle sessions are cleared out here, since one whose cookie never comes back would otherwise
    // stay in the map.
    for (auto it = _byIdHash.begin(); it != _byIdHash.end();)
        it = nowMs - it->second.lastSeenMs > kIdleMs ? _byIdHash.erase(it) : std::next(it);
    // Keyed by hash, so the map does not hold the id that the cookie carries.
    _byIdHash[TesraIdCrypto::tokenHash(s.id)] = Session{s.csrf, nowMs};
    return s;
}

std::optional<std::string> ConsoleSessions::csrfOf(std::string_view id, int64_t nowMs) {
    if (id.empty() || id.size() > 256) return std::nullopt;
    const std::string key = TesraIdCrypto::tokenHash(id);
    std::lock_guard lock(_mutex);
    auto it = _byIdHash.find(key);
    if (it == _byIdHash.end()) return std::nullopt;
    if (nowMs - it->second.lastSeenMs > kIdleMs) {
        _byIdHash.erase(it);
        return std::nullopt;
    }
    // Each successful lookup restarts the idle time, so a session in use does not run out.
    it->second.lastSeenMs = nowMs;
    return it->second.csrf;
}

void ConsoleSessions::close(std::string_view id) {
    const std::string key = TesraIdCrypto::tokenHash(id);
    std::lock_guard lock(_mutex);
    _byIdHash.erase(key);
}

std::string cookieValue(const HttpRequest& request, std::string_view name) {
    const auto header = request.header("cookie");
    if (!header) return {};
    std::string_view rest = *header;
    while (!rest.empty()) {
        const size_t end = rest.find(';');
        // For the last pair `end` is npos and substr takes all that is left. "a=1; b=2" gives
        // "a=1", then " b=2", whose leading space is dropped below.
        std::string_view pair = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
        const size_t eq = pair.find('=');
        if (eq != std::string_view::npos && pair.substr(0, eq) == name) return std::string(pair.substr(eq + 1));
    }
    return {};
}

bool sameOrigin(const HttpRequest& request) {
    const auto origin = request.header("origin");
    const auto host = request.header("host");
    // A request without an Origin header is refused, not let through.
    if (!origin || !host || host->empty()) return false;
    for (std::string_view scheme : {"http://", "https://"})
        if (origin->starts_with(scheme) && origin->substr(scheme.size()) == *host) return true;
    return false;
}

void addConsoleHeaders(HttpResponse& response) {
    response.headers.emplace_back("Cache-Control", "no-store");
    response.headers.emplace_back("X-Content-Type-Options", "nosniff");
    response.headers.emplace_back("X-Frame-Options", "DENY");
    response.headers.emplace_back("Referrer-Policy", "same-origin");
    response.headers.emplace_back("Content-Security-Policy",
                                  "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
                                  "img-src 'self' data:; frame-ancestors 'none'; form-action 'self'");
}

std::optional<std::string> ConsoleGuard::session(const HttpRequest& request) const {
    // Without the cookie the id is empty, which csrfOf() answers with nullopt.
    return _sessions->csrfOf(cookieValue(request, ConsoleSessions::kCookie), unixMillis());
}

Router::Handler ConsoleGuard::page(PageHandler handler) const {
    // The handler holds a copy of the guard, so it does not depend on the guard it was made from.
    return [guard = *this, handler = std::move(handler)](const HttpRequest& r) {
        const auto csrf = guard.session(r);
        HttpResponse response = csrf ? handler(r, *csrf) : HttpResponse::redirect("/console/signin");
        addConsoleHeaders(response);
        return response;
    };
}

Router::Handler ConsoleGuard::api(Router::Handler handler) const {
    return [guard = *this, handler = std::move(handler)](const HttpRequest& r) {
        const auto csrf = guard.session(r);
        HttpResponse response;
        if (!csrf) {
            // GET needs only the session; other methods also need a matching Origin and CSRF
            // token.
            response = HttpResponse::error(401, "sign in to the console first");
        } else if (r.method != "GET" && (!sameOrigin(r) || !sameText(r.header("x-csrf-token").value_or(""), *csrf))) {
            response = HttpResponse::error(403, "the request does not come from this console's page");
        } else {
            try {
                // Handlers may throw std::invalid_argument to answer 400 with its message; other
                // exceptions go on to the caller.
                response = handler(r);
            } catch (const std::invalid_argument& e) {
                response = HttpResponse::error(400, e.what());
            }
        }
        // Set after the branches so that refusals carry the headers too.
        addConsoleHeaders(response);
        return response;
    };
}

} // namespace tesra::server
