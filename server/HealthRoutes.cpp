// GET /health: answers while the server runs and its store reads.

#include "server/Router.h"
#include "server/Routes.h"
#include "server/Services.h"
#include "server/store/Store.h"

namespace tesra::server {

void registerHealthRoutes(Router& router, Services& services) {
    router.add("GET", "/health", [&services](const HttpRequest&) {
        services.store.changes().latest();  // throws (500) when the store cannot be read
        return HttpResponse::json({{"status", "ok"}});
    });
}

} // namespace tesra::server
