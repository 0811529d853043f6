// PUT /api/lbevents/{current,score,leaderboard,claim}?accountid=ID[&eventid=EID]
// Live events: the definitions and the account's leaderboards, score posts,
// leaderboard refreshes and prize claims (server/store/EventStore.h).
// Refusals of a score or a claim answer {"result": reason} (with a 4xx
// status): the game reads only the body.

#include "server/Ids.h"
#include "server/LiveRoutes.h"
#include "server/Router.h"
#include "server/Services.h"
#include "server/StreamFrame.h"
#include "server/UnixTime.h"
#include "server/store/EventStore.h"
#include "server/store/Store.h"

namespace tesra::server {

namespace {

// Accepts the same ids as validEventId in server/EventSchedule.cpp, 1 to 64 of the same
// characters. Keep the two in step, or a stored event could not be reached here. Throws BadRequest
// otherwise.
std::string requireEventId(const HttpRequest& request) {
    const auto eid = request.param("eventid");
    if (!eid || eid->empty() || eid->size() > 64) throw BadRequest("missing or overlong query field \"eventid\"");
    for (char c : *eid)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            throw BadRequest("query field \"eventid\" holds characters an event id never has");
    return std::string(*eid);
}

// The body as an object; an empty body is {}.
nlohmann::json bodyObject(const HttpRequest& request) {
    if (request.body.empty()) return nlohmann::json::object();
    return jsonObjectBody(request);
}

// Chooses the status from the store's "result": none means success, "no-event" and
// "nothing-to-claim" give 404, and any other reason gives 409. A new success answer must therefore
// not carry a "result" member.
HttpResponse answer(const nlohmann::json& body) {
    const std::string result = stringMember(body, "result");
    if (result.empty()) return HttpResponse::json(body);
    return HttpResponse::json(body, result == "no-event" || result == "nothing-to-claim" ? 404 : 409);
}

} // namespace

// The handlers read the account and event id first, so a bad query ends the request before the
// store is asked. `services` is captured by reference and must outlive the router's handlers.
void registerEventRoutes(Router& router, Services& services) {
    router.add("PUT", "/api/lbevents/current", [&services](const HttpRequest& request) {
        const std::string account = requireGuidParam(request, "accountid");
        return HttpResponse::json(services.store.events().current(account, unixMillis()));
    });

    router.add("PUT", "/api/lbevents/score", [&services](const HttpRequest& request) {
        const std::string account = requireGuidParam(request, "accountid");
        const std::string eid = requireEventId(request);
        const nlohmann::json body = bodyObject(request);
        const auto iteration = intMember(body, "iteration");
        const auto delta = intMember(body, "delta");
        // Both numbers are required: 0 is a value, while a missing or non-integer member is
        // refused before the account is read.
        if (!iteration || !delta)
            return HttpResponse::json({{"result", "bad-request"}, {"error", "\"iteration\" and \"delta\" must be integers"}}, 400);
        // Public id, name and image come from the stored account document, not from the request,
        // so a post cannot set them.
        auto player = eventPlayer(services, account);
        if (!player) return HttpResponse::json({{"result", "unknown-account"}}, 404);
        // The one player field taken from the body, cut to 128 bytes.
        player->fbid = stringMember(body, "fbid").substr(0, 128);
        return answer(services.store.events().postScore(eid, *player, *iteration, *delta, unixMillis()));
    });

    router.add("PUT", "/api/lbevents/leaderboard", [&services](const HttpRequest& request) {
        const std::string account = requireGuidParam(request, "accountid");
        const std::string eid = requireEventId(request);
        const std::string lbid = stringMember(bodyObject(request), "lbid");
        // An absent or malformed "lbid" is passed on as "" and not refused, unlike a bad event id.
        return HttpResponse::json(services.store.events().leaderboard(eid, account, isCompactGuid(lbid) ? lbid : ""));
    });

    router.add("PUT", "/api/lbevents/claim", [&services](const HttpRequest& request) {
        const std::string account = requireGuidParam(request, "accountid");
        const std::string eid = requireEventId(request);
        // The body is not read; account, event and the server's clock decide the claim.
        return answer(services.store.events().claim(eid, account, unixMillis()));
    });
}

} // namespace tesra::server
