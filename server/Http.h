#pragma once
// The server's view of one HTTP exchange, free of the transport: the session
// (server/Listener.cpp) fills an HttpRequest from the wire and writes the
// HttpResponse a handler returns.

#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tesra::server {

struct HttpRequest {
    std::string method;  // "GET", "PUT", "POST"...
    std::string target;  // as sent: path and query
    std::string path;    // the target up to the first '?'
    // Query fields. Both '&' and '?' separate fields after the first '?'
    // (clients append "?hash=" to a query that has one already); names and
    // values are percent-decoded; a repeated name keeps its first value.
    std::map<std::string, std::string, std::less<>> query;
    std::map<std::string, std::string, std::less<>> headers;  // names in lower case
    std::string body;
    std::string remote;  // peer address, for the log

    // The query field, or nullopt.
    std::optional<std::string_view> param(std::string_view name) const;
    std::optional<std::string_view> header(std::string_view lowerName) const;
};

struct HttpResponse {
    int status = 200;
    std::string contentType = "application/json";
    std::string body;
    // More header fields (Set-Cookie, Location...), written as they stand.
    std::vector<std::pair<std::string, std::string>> headers;

    static HttpResponse json(const nlohmann::json& value, int status = 200);
    static HttpResponse text(std::string body, int status = 200);
    static HttpResponse html(std::string body, int status = 200);
    // 303 See Other to `location`.
    static HttpResponse redirect(std::string location);
    // {"error": message} with a 4xx (or 5xx) status.
    static HttpResponse error(int status, std::string_view message);
};

// Thrown by handlers (and the helpers below) for input the server refuses;
// the router turns it into HttpResponse::error(status, message).
class BadRequest : public std::runtime_error {
public:
    explicit BadRequest(const std::string& message, int status = 400) : std::runtime_error(message), _status(status) {}
    int status() const { return _status; }

private:
    int _status;
};

// Splits a target into path and query fields (see HttpRequest::query).
// Throws BadRequest on a broken percent escape.
void parseTarget(HttpRequest& request);
std::string percentDecode(std::string_view text);

// Bodies nest at most this deep (objects and arrays).
inline constexpr int kMaxJsonDepth = 64;

// The body as JSON; BadRequest when it is not valid JSON or nests deeper
// than kMaxJsonDepth.
nlohmann::json jsonBody(const HttpRequest& request);
// The same, and BadRequest unless it is an object.
nlohmann::json jsonObjectBody(const HttpRequest& request);

// A field of a JSON object with the expected type; BadRequest naming the
// field when it is missing or of another type.
std::string requireString(const nlohmann::json& object, std::string_view field);
long long requireInt(const nlohmann::json& object, std::string_view field);
const nlohmann::json& requireObject(const nlohmann::json& object, std::string_view field);

} // namespace tesra::server
