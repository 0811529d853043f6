#pragma once
// The account store's way to the game server: each request is a JSON PUT
// made by ServerUtils (12 s limit, "application/json", one failed outcome),
// run as a stepwise task of `runner` (the application object's), and
// reported back on the main thread.

#include "account/AccountManager.h"

namespace engine {
class TaskRunner;
}

namespace Tesra {

struct ServerTransport {
    static Pellix::AccountManager::ServerPut Put(engine::TaskRunner& runner);
};

} // namespace Tesra
