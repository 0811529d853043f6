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
    static constexpr const char* ACCEPTED_TEXT =
        "Invitation accepted! You and your friend get your reward when you complete level 14.";
    static Pellix::AccountManager::ServerPut Put(engine::TaskRunner& runner,
                                                  std::function<std::string()> authorization = {});
    // The Tesra ID client's POSTs (its answers with their status and body).
    static Tesra::Sdk::TesraIdClient::Post TesraIdPost(engine::TaskRunner& runner);
    static Tesra::Sdk::TesraIdClient::Get TesraIdGet(engine::TaskRunner& runner);
    // A friend's invitation code for the account (POST /api/friend/accept):
    // `done(accepted, the text to show the player)`, the server's reason
    // when it refuses.
    static void AcceptInviteCode(engine::TaskRunner& runner, const std::string& baseUrl, const std::string& accountId,
                                 const std::string& code, std::function<void(bool, const std::string&)> done);
};

} // namespace Tesra
