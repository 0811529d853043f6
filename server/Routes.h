#pragma once
// Every area's routes. Each registerXxxRoutes() lives in the area's own file;
// registerRoutes() calls them all.

namespace tesra::server {

class Router;
struct Services;

void registerRoutes(Router& router, Services& services);

void registerHealthRoutes(Router& router, Services& services);
void registerAccountRoutes(Router& router, Services& services);
void registerLogRoutes(Router& router, Services& services);
void registerAssetRoutes(Router& router, Services& services);
// PUT /api/iap/{record,history}.
void registerIapRoutes(Router& router, Services& services);
// /console: the operator console (server/ConsoleRoutes.cpp).
void registerConsoleRoutes(Router& router, Services& services);

} // namespace tesra::server
