// PUT /api/staticasset/manifest and /api/staticasset/config?name=: the
// published assets, each answer either empty (the held copy, named by its
// hash in "hash", is current) or the hash, a newline and the content.

#include "server/ContentHash.h"
#include "server/Router.h"
#include "server/Routes.h"
#include "server/Services.h"
#include "server/store/Store.h"

namespace tesra::server {

namespace {

HttpResponse heldOrFresh(const HttpRequest& r, const std::string& hash, const std::string& content) {
    if (auto held = r.param("hash"); held && *held == hash) return HttpResponse::text({});
    return HttpResponse::text(hash + "\n" + content);
}

} // namespace

std::string manifestContent(store::AssetStore& assets) {
    nlohmann::json manifest = nlohmann::json::object();
    for (const auto& a : assets.list()) manifest[a.name] = {{"hash", a.hash}, {"config", a.config}};
    return manifest.dump();
}

void registerAssetRoutes(Router& router, Services& services) {
    router.add("PUT", "/api/staticasset/manifest", [&services](const HttpRequest& r) {
        const std::string content = manifestContent(services.store.assets());
        return heldOrFresh(r, contentHash(content), content);
    });
    router.add("PUT", "/api/staticasset/config", [&services](const HttpRequest& r) {
        const auto name = r.param("name");
        if (!name) throw BadRequest("missing query field \"name\"");
        if (!isAssetName(*name)) throw BadRequest("query field \"name\" is not an asset name");
        auto asset = services.store.assets().get(std::string(*name));
        if (!asset) return HttpResponse::error(404, "no such asset");
        return heldOrFresh(r, asset->hash, asset->content);
    });
}

} // namespace tesra::server
