/*
 * Turns raw request text into checked values and handler results into responses. The target is
 * split into a path and decoded query fields, the body is parsed under a depth limit, and the
 * require functions then pick typed fields out of the parsed object. Bad input leaves these
 * helpers as a BadRequest, so a handler can use what they return without testing it again.
 */
#include "server/Http.h"

namespace tesra::server {

// The view points into the request's own map, so it must not outlive the request. A field sent
// without a value gives an empty view, not nullopt.
std::optional<std::string_view> HttpRequest::param(std::string_view name) const {
    auto it = query.find(name);
    if (it == query.end()) return std::nullopt;
    return std::string_view(it->second);
}

std::optional<std::string_view> HttpRequest::header(std::string_view lowerName) const {
    auto it = headers.find(lowerName);
    if (it == headers.end()) return std::nullopt;
    return std::string_view(it->second);
}

HttpResponse HttpResponse::json(const nlohmann::json& value, int status) {
    HttpResponse r;
    r.status = status;
    // Replacement characters instead of an exception for invalid UTF-8 that
    // stored documents might hold.
    r.body = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return r;
}

HttpResponse HttpResponse::text(std::string body, int status) {
    HttpResponse r;
    r.status = status;
    r.contentType = "text/plain; charset=utf-8";
    r.body = std::move(body);
    return r;
}

HttpResponse HttpResponse::html(std::string body, int status) {
    HttpResponse r = text(std::move(body), status);
    r.contentType = "text/html; charset=utf-8";
    return r;
}

HttpResponse HttpResponse::redirect(std::string location) {
    HttpResponse r = text({}, 303);
    r.headers.emplace_back("Location", std::move(location));
    return r;
}

HttpResponse HttpResponse::error(int status, std::string_view message) {
    return json(nlohmann::json{{"error", std::string(message)}}, status);
}

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

std::string percentDecode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '%') {
            // Both digits must be there: "%4" has size 2, so at i = 0 the test 0 + 2 >= 2 refuses
            // it, while "%41" passes and gives 4 * 16 + 1 = 65, the letter A.
            if (i + 2 >= text.size()) throw BadRequest("broken percent escape in the query");
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0) throw BadRequest("broken percent escape in the query");
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else if (c == '+') {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

void parseTarget(HttpRequest& request) {
    const std::string_view target = request.target;
    const size_t q = target.find('?');
    request.path = std::string(target.substr(0, q));
    request.query.clear();
    if (q == std::string_view::npos) return;
    std::string_view rest = target.substr(q + 1);
    while (!rest.empty()) {
        // "a=1?hash=x" gives the fields "a=1" and "hash=x". The split comes before the decoding,
        // so an escaped separator such as %26 stays part of its value.
        const size_t end = rest.find_first_of("&?");
        const std::string_view field = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
        if (field.empty()) continue;
        const size_t eq = field.find('=');
        std::string name = percentDecode(field.substr(0, eq));
        std::string value = eq == std::string_view::npos ? std::string() : percentDecode(field.substr(eq + 1));
        // emplace leaves an existing entry alone, which is what keeps the first value of a
        // repeated name.
        request.query.emplace(std::move(name), std::move(value));
    }
}

nlohmann::json jsonBody(const HttpRequest& request) {
    bool tooDeep = false;
    const auto depthCheck = [&tooDeep](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
        // Once set, the flag makes the callback reject all later parse events too, so that the
        // rest of an overdeep body is not built up.
        if (depth > kMaxJsonDepth) tooDeep = true;
        return !tooDeep;
    };
    nlohmann::json body = nlohmann::json::parse(request.body, depthCheck, false);
    // Tested before is_discarded(), since a body rejected for its depth can come out discarded as
    // well and would get the wrong message.
    if (tooDeep) throw BadRequest("the body nests deeper than " + std::to_string(kMaxJsonDepth) + " levels");
    if (body.is_discarded()) throw BadRequest("the body is not valid JSON");
    return body;
}

nlohmann::json jsonObjectBody(const HttpRequest& request) {
    nlohmann::json body = jsonBody(request);
    if (!body.is_object()) throw BadRequest("the body is not a JSON object");
    return body;
}

namespace {

// Returns a reference into the object, so the object must outlive it; requireObject passes the
// same reference on to its caller.
const nlohmann::json& field(const nlohmann::json& object, std::string_view name) {
    auto it = object.find(name);
    if (it == object.end()) throw BadRequest("missing field \"" + std::string(name) + "\"");
    return *it;
}

} // namespace

std::string requireString(const nlohmann::json& object, std::string_view name) {
    const auto& v = field(object, name);
    if (!v.is_string()) throw BadRequest("field \"" + std::string(name) + "\" must be a string");
    return v.get<std::string>();
}

long long requireInt(const nlohmann::json& object, std::string_view name) {
    const auto& v = field(object, name);
    // Goes by how the number was written: 5 is accepted, while 5.0 is parsed as a floating-point
    // value and refused.
    if (!v.is_number_integer()) throw BadRequest("field \"" + std::string(name) + "\" must be an integer");
    return v.get<long long>();
}

const nlohmann::json& requireObject(const nlohmann::json& object, std::string_view name) {
    const auto& v = field(object, name);
    if (!v.is_object()) throw BadRequest("field \"" + std::string(name) + "\" must be an object");
    return v;
}

} // namespace tesra::server
