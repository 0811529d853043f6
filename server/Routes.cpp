#include "server/Routes.h"

namespace tesra::server {

void registerRoutes(Router& router, Services& services) {
    registerHealthRoutes(router, services);
}

} // namespace tesra::server
