#pragma once
// /console/api/: the JSON the console's pages read and post. Every route is
// wrapped by the console guard (session; CSRF token and Origin on POST).

namespace tesra::server {

class Router;
class ConsoleGuard;
struct Services;

void registerConsoleApi(Router& router, Services& services, const ConsoleGuard& guard);

} // namespace tesra::server
