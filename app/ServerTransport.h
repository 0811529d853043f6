#pragma once
// The account store's way to the game server: a JSON PUT over the engine's
// web requests (12 s time-out, "application/json", never 100-continue),
// reported back on the main thread as one outcome: an answer, or failed.

#include "account/AccountManager.h"

namespace Tesra {

struct ServerTransport {
    static constexpr double TIMEOUT_SECONDS = 12.0;
    static Pellix::AccountManager::ServerPut Put();
};

} // namespace Tesra
