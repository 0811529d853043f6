/*
 * Passes the same router and services to each area's registration function in turn; where two
 * areas add the same method and exact path, the later call here wins.
 */
#include "server/Routes.h"

#include "server/LiveRoutes.h"

namespace tesra::server {

void registerRoutes(Router& router, Services& services) {
    registerHealthRoutes(router, services);
    registerAccountRoutes(router, services);
    registerLogRoutes(router, services);
    registerAssetRoutes(router, services);
    registerStreamRoutes(router, services);
    registerEventRoutes(router, services);
    registerPushRoutes(router, services);
    registerFriendRoutes(router, services);
    registerIapRoutes(router, services);
    registerTesraIdRoutes(router, services);
    registerConsoleRoutes(router, services);
}

} // namespace tesra::server
