// /api/tesraid/...: Tesra ID sign-in. register and login answer the ID's
// link id, profile name and picture with a new session token; logout ends
// the session; profile changes the picture (PUT) or shows another player's
// name and picture (GET). Bodies are small (4 KiB): a
// password of megabytes is refused from its length before anything is read
// or hashed.

#include "server/Ids.h"
#include "server/LiveRoutes.h"
#include "server/Router.h"
#include "server/Services.h"
#include "server/TesraId.h"
#include "server/UnixTime.h"
#include "server/store/Store.h"

#include "core/AvatarSet.h"
#include "core/TesraIdRules.h"

namespace tesra::server {

namespace {

using nlohmann::json;

constexpr size_t kBodyLimit = 4 * 1024;

// The picture name to store: one of the game's avatar set, in its current
// name (an older name a game still sends is stored as the avatar it means).
std::string pictureOf(const json& body) {
    auto it = body.find("picture");
    if (it == body.end() || it->is_null()) return Pellix::AvatarSet::Name(0);
    auto name = it->is_string() ? Pellix::AvatarSet::Canonical(it->get<std::string>()) : std::nullopt;
    if (!name) throw BadRequest("field \"picture\" must be a picture name of the game's avatar set");
    return *name;
}

// IDs made before the avatar set was one hold older picture names: they are
// answered as the avatar they mean.
std::string pictureName(const std::string& stored) {
    return Pellix::AvatarSet::Canonical(stored).value_or(Pellix::AvatarSet::Name(0));
}

struct Credentials {
    std::string name, password;
};

Credentials credentialsOf(const HttpRequest& request) {
    const json body = jsonObjectBody(request);
    Credentials c{requireString(body, "name"), requireString(body, "password")};
    if (auto why = Pellix::TesraIdRules::nameProblem(c.name)) throw BadRequest(*why);
    if (auto why = Pellix::TesraIdRules::passwordProblem(c.password)) throw BadRequest(*why);
    return c;
}

json profile(const store::TesraId& id) {
    return {{"linkid", id.linkId}, {"name", id.name}, {"picture", pictureName(id.picture)}};
}

// A new session for the ID: the answer carries the token, the store its hash.
HttpResponse signedIn(store::IdentityStore& ids, const store::TesraId& id) {
    const std::string token = TesraIdCrypto::newToken();
    ids.addSession(TesraIdCrypto::tokenHash(token), id.linkId, unixMillis());
    json answer = profile(id);
    answer["token"] = token;
    return HttpResponse::json(answer);
}

} // namespace

void registerTesraIdRoutes(Router& router, Services& services) {
    store::IdentityStore& ids = services.store.identities();

    router.add("POST", "/api/tesraid/register", [&ids](const HttpRequest& r) {
        const Credentials c = credentialsOf(r);
        const std::string picture = pictureOf(jsonObjectBody(r));
        if (ids.byName(c.name)) throw BadRequest("That name is taken.", 409);
        store::TesraId id{newCompactGuid(), c.name, picture, TesraIdCrypto::hashPassword(c.password)};
        if (!ids.create(id, unixMillis())) throw BadRequest("That name is taken.", 409);
        return signedIn(ids, id);
    }, kBodyLimit);

    router.add("POST", "/api/tesraid/login", [&ids](const HttpRequest& r) {
        const Credentials c = credentialsOf(r);
        auto id = ids.byName(c.name);
        if (!id) {
            TesraIdCrypto::verifyNothing(c.password);
            throw BadRequest("Wrong name or password.", 401);
        }
        if (!TesraIdCrypto::verifyPassword(id->passwordHash, c.password)) throw BadRequest("Wrong name or password.", 401);
        return signedIn(ids, *id);
    }, kBodyLimit);

    router.add("POST", "/api/tesraid/logout", [&ids](const HttpRequest& r) {
        requireSession(ids, r);
        ids.removeSession(TesraIdCrypto::tokenHash(*bearerToken(r)));
        return HttpResponse::json({{"result", "OK"}});
    }, kBodyLimit);

    // Another player's name and picture, for the leaderboards that show them:
    // what a leaderboard row shows anyway, so no session is asked for.
    router.add("GET", "/api/tesraid/profile", [&ids](const HttpRequest& r) {
        const auto link = r.param("linkid");
        if (!link || !isCompactGuid(*link)) throw BadRequest("field \"linkid\" must be a Tesra ID's link id");
        auto id = ids.byLink(std::string(*link));
        if (!id) throw BadRequest("no such Tesra ID", 404);
        return HttpResponse::json(profile(*id));
    });

    router.add("PUT", "/api/tesraid/profile", [&ids](const HttpRequest& r) {
        const std::string link = requireSession(ids, r);
        const std::string picture = pictureOf(jsonObjectBody(r));
        if (!ids.setPicture(link, picture)) throw BadRequest("no such Tesra ID", 404);
        return HttpResponse::json(profile(*ids.byLink(link)));
    }, kBodyLimit);
}

} // namespace tesra::server
