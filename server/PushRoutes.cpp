// POST /push/login?sku=&cfg=&uid=&cert=&token=&info=&did=&pushEnabled=&region=&name=&lang=
// The notification package's log-in: records the device's push registration
// and answers the account's push settings.

#include "server/Ids.h"
#include "server/LiveRoutes.h"
#include "server/Router.h"
#include "server/Services.h"
#include "server/UnixTime.h"
#include "server/store/PushStore.h"
#include "server/store/Store.h"

namespace tesra::server {

namespace {

constexpr size_t kMaxToken = 4096;
constexpr size_t kMaxField = 256;

// Bytes from 0x80 up pass, so UTF-8 names and regions are accepted. The cast matters where char is
// signed: without it those bytes are negative and would count as below 0x20.
bool printable(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

// A missing parameter and an empty one are treated alike: BadRequest when required, otherwise an
// empty string. The limit counts bytes, not characters, and a value of exactly that size still
// passes.
std::string field(const HttpRequest& request, std::string_view name, size_t limit, bool required = false) {
    const auto value = request.param(name);
    if (!value || value->empty()) {
        if (required) throw BadRequest("missing query field \"" + std::string(name) + "\"");
        return {};
    }
    if (value->size() > limit || !printable(*value))
        throw BadRequest("query field \"" + std::string(name) + "\" is too long or holds control characters");
    return std::string(*value);
}

// Matching is exact, so "True" is refused where "true" is allowed. The limit of 16 has to stay at
// least as long as the longest allowed word, or field() rejects that word first.
std::string oneOf(const HttpRequest& request, std::string_view name, std::initializer_list<std::string_view> allowed) {
    const std::string value = field(request, name, 16, true);
    for (auto a : allowed)
        if (value == a) return value;
    throw BadRequest("query field \"" + std::string(name) + "\" has an unknown value");
}

} // namespace

void registerPushRoutes(Router& router, Services& services) {
    router.add("POST", "/push/login", [&services](const HttpRequest& request) {
        store::PushDevice d;
        // Each check throws before anything is stored, so a request with one bad field leaves no
        // registration behind; Router::handle turns the BadRequest into the answer.
        d.account = requireGuidParam(request, "uid");
        d.sku = field(request, "sku", 32, true);
        d.cfg = oneOf(request, "cfg", {"prod", "dev"});
        d.cert = oneOf(request, "cert", {"prod", "dev"});
        // oneOf has already refused other words, so false here means the client sent "false".
        d.pushEnabled = oneOf(request, "pushEnabled", {"true", "false"}) == "true";
        d.token = field(request, "token", kMaxToken);
        d.info = field(request, "info", kMaxField);
        d.device = field(request, "did", kMaxField, true);
        d.region = field(request, "region", kMaxField);
        d.name = field(request, "name", kMaxField);
        d.lang = field(request, "lang", kMaxField);
        services.store.push().registerDevice(d, unixMillis());
        return HttpResponse::json(services.store.push().settings(d.account));
    });
}

} // namespace tesra::server
