// GET /friend/invite/PUBLIC_ID: the invitation link a player sends to a
// friend. Opening it records the invitation for the address it was opened
// from; the game on that machine accepts it over the stream ("_fri"
// "accept"), and the referral reward follows once the friend has played far
// enough ("issueReferralAward").
//
// POST /api/friend/accept?accountid=ACCOUNT: the same acceptance from an
// invitation code the friend typed in the game (the inviter's public id,
// the end of the link), for a friend who opened the link elsewhere.

#include "server/Ids.h"
#include "server/LiveRoutes.h"
#include "server/Router.h"
#include "server/Services.h"
#include "server/UnixTime.h"
#include "server/store/Store.h"

namespace tesra::server {

void registerFriendRoutes(Router& router, Services& services) {
    router.addPrefix("GET", "/friend/invite/", [&services](const HttpRequest& request) {
        const std::string pid = request.path.substr(std::string_view("/friend/invite/").size());
        if (!isCompactGuid(pid)) throw BadRequest("the invitation link names no player");
        services.store.stream().recordInvite(pid, request.remote, unixMillis());
        HttpResponse page = HttpResponse::text(
            "<!doctype html><html><head><meta charset=\"utf-8\"><title>Tesra</title></head><body>"
            "<h1>You're invited to Tesra!</h1><p>Start Tesra on this computer to accept the invitation. "
            "Complete level 14 and you and your friend both receive 325 coins.</p></body></html>\n");
        page.contentType = "text/html; charset=utf-8";
        return page;
    });

    router.add("POST", "/api/friend/accept", [&services](const HttpRequest& request) {
        const auto account = request.param("accountid");
        if (!account || !isCompactGuid(*account)) throw BadRequest("field \"accountid\" must be an account id");
        const nlohmann::json body = jsonObjectBody(request);
        auto code = body.find("code");
        if (code == body.end() || !code->is_string() || !isCompactGuid(code->get<std::string>()))
            throw BadRequest("That is not an invitation code.");
        using Result = store::StreamStore::InviteCode;
        switch (services.store.stream().acceptInviteCode(std::string(*account), code->get<std::string>(), unixMillis())) {
        case Result::Accepted: return HttpResponse::json({{"result", "OK"}});
        case Result::AlreadyAccepted: throw BadRequest("You have already accepted an invitation.", 409);
        case Result::OwnCode: throw BadRequest("That is your own invitation code.", 409);
        case Result::UnknownCode: throw BadRequest("No player has that invitation code.", 404);
        case Result::UnknownAccount: break;
        }
        throw BadRequest("no such account", 404);
    }, 4 * 1024);
}

} // namespace tesra::server
