// PUT /api/clientdata/{resolve,syncdoc,conflict,viewdoc,unlink}: the copies
// of an account (rules in AccountService), and PUT /api/serverdata/delextdata:
// a device applied a grant.

#include <memory>

#include "server/AccountService.h"
#include "server/Ids.h"
#include "server/Router.h"
#include "server/Routes.h"
#include "server/Services.h"
#include "server/TesraId.h"
#include "server/store/Store.h"

namespace tesra::server {

namespace {

using nlohmann::json;

// Whole documents travel here.
constexpr size_t kAccountBodyLimit = 512 * 1024;

// "{}" or an empty body: both mean no data.
json optionalBody(const HttpRequest& request) {
    if (request.body.empty()) return json::object();
    return jsonObjectBody(request);
}

// The pointer aims into `body`, so `body` must outlive it. A missing or null field gives nullptr,
// which makes the service keep the client info it stored before.
const json* clientInfoOf(const json& body) {
    auto it = body.find("client_info");
    if (it == body.end() || it->is_null()) return nullptr;
    if (!it->is_object()) throw BadRequest("field \"client_info\" must be an object");
    return &*it;
}

} // namespace

void registerAccountRoutes(Router& router, Services& services) {
    // The handlers share ownership of the service because they outlive this function. The service
    // itself holds only a reference to the store, so `services` must outlive the router.
    auto accounts = std::make_shared<AccountService>(services.store.accounts());
    // A Tesra ID's link id comes with a session of that ID.
    auto query = [&ids = services.store.identities()](const HttpRequest& r) {
        AccountQuery q = AccountQuery::from(r);
        // Runs before the handler reads the body, so a request refused here changes no copy and no
        // link.
        requireLinkSession(ids, r, q.linkId);
        return q;
    };
    auto add = [&router](const char* path, Router::Handler h) {
        router.add("PUT", path, std::move(h), kAccountBodyLimit);
    };

    add("/api/clientdata/resolve", [accounts, query](const HttpRequest& r) {
        const auto q = query(r);
        // Parsed only to check the body; the result is not used.
        optionalBody(r);
        return HttpResponse::json(accounts->resolve(q).toJson());
    });

    add("/api/clientdata/syncdoc", [accounts, query](const HttpRequest& r) {
        const auto q = query(r);
        const json body = jsonObjectBody(r);
        const json& record = requireObject(body, "doc");
        const std::string op = requireString(body, "op");
        // After this check `op` comes down to one bool: "update" applies the record to the stored
        // document, "replace" applies it to an empty one.
        if (op != "update" && op != "replace") throw BadRequest("field \"op\" must be \"update\" or \"replace\"");
        return HttpResponse::json(accounts->sync(q, record, op == "replace", clientInfoOf(body)).toJson());
    });

    add("/api/clientdata/conflict", [accounts, query](const HttpRequest& r) {
        const auto q = query(r);
        const json body = jsonObjectBody(r);
        const long long code = requireInt(body, "conflict");
        // The code is only checked, not passed on: the service looks up the link again inside its
        // own transaction.
        if (code != kStaleCopy && code != kLinkedElsewhere) throw BadRequest("unknown conflict code");
        const long long choice = requireInt(body, "choice");
        if (choice == 1) {
            // The body's id is checked for form only; the copy goes to the device named in the
            // query.
            if (!isDeviceId(requireString(body, "deviceid"))) throw BadRequest("field \"deviceid\" is not a device id");
            return HttpResponse::json(accounts->takeCloudCopy(q));
        }
        if (choice == 0) {
            // Raises the version whatever it was: with the account at 7 it becomes 8, and devices
            // still based on 7 are then told their copy is stale.
            accounts->keepDeviceCopy(q, requireObject(body, "doc"), clientInfoOf(body));
            return HttpResponse::json({{"result", "OK"}});
        }
        throw BadRequest("field \"choice\" must be 0 or 1");
    });

    add("/api/clientdata/viewdoc", [accounts](const HttpRequest& r) {
        const std::string device = requireDeviceParam(r, "deviceid");
        optionalBody(r);
        auto doc = accounts->deviceCopy(device);
        // This means no row for the device at all. A row that holds no document yet answers {}
        // instead.
        if (!doc) return HttpResponse::error(404, "no copy of that device");
        return HttpResponse::json(*doc);
    });

    add("/api/clientdata/unlink", [accounts, query](const HttpRequest& r) {
        const auto q = query(r);
        optionalBody(r);
        accounts->unlink(q);
        return HttpResponse::json({{"result", "OK"}});
    });

    router.add("PUT", "/api/serverdata/delextdata", [&services](const HttpRequest& r) {
        const std::string account = requireGuidParam(r, "accountid");
        const json body = jsonObjectBody(r);
        const std::string grant = requireString(body, "guid");
        if (!isCompactGuid(grant)) throw BadRequest("field \"guid\" is not a compact GUID");
        // Removing a grant that is already gone still answers OK with "removed" false, so a device
        // can repeat the request.
        const bool removed = services.store.grants().remove(account, grant);
        return HttpResponse::json({{"result", "OK"}, {"removed", removed}});
    });
}

} // namespace tesra::server
