#include "server/Routes.h"

namespace tesra::server {

void registerRoutes(Router& router, Services& services) {
    registerHealthRoutes(router, services);
    registerAccountRoutes(router, services);
    registerLogRoutes(router, services);
    registerAssetRoutes(router, services);
}

} // namespace tesra::server
