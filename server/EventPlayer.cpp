// The leaderboard identity of an account, read from its stored document:
// "_pid" (public id), "eventUserName", "eventUserImg".

#include "server/LiveRoutes.h"
#include "server/Services.h"
#include "server/store/EventStore.h"
#include "server/store/Store.h"

namespace tesra::server {

std::optional<store::EventPlayer> eventPlayer(Services&, const std::string&) {
    // Account documents are not stored yet: no account is known.
    return std::nullopt;
}

} // namespace tesra::server
