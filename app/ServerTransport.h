#pragma once
// The account store's way to the game server: each request is a JSON PUT
// made by ServerUtils (12 s limit, "application/json", one failed outcome),
// run as a stepwise task of `runner` (the application object's), and
// reported back on the main thread. `authorization`, when given, names the
// player's sign-in for every request ("Bearer <token>", or "" for none).

#include "account/AccountManager.h"
#include "platform/sdk/TesraIdClient.h"

namespace engine {
class TaskRunner;
}

namespace Tesra {

struct ServerTransport {
    static Pellix::AccountManager::ServerPut Put(engine::TaskRunner& runner,
                                                  std::function<std::string()> authorization = {});
    // The Tesra ID client's POSTs (its answers with their status and body).
    static Tesra::Sdk::TesraIdClient::Post TesraIdPost(engine::TaskRunner& runner);
};

} // namespace Tesra
