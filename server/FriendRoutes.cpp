// GET /friend/invite/PUBLIC_ID: the invitation link a player sends to a
// friend. Opening it records the invitation for the address it was opened
// from; the game on that machine accepts it over the stream ("_fri"
// "accept"), and the referral reward follows once the friend has played far
// enough ("issueReferralAward").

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
}

} // namespace tesra::server
