// The leaderboard identity of an account, read from its stored document:
// "_pid" (public id), "eventUserName", "eventUserImg".

#include "server/LiveRoutes.h"
#include "server/Ids.h"
#include "server/Services.h"
#include "server/StreamFrame.h"
#include "server/store/EventStore.h"
#include "server/store/Store.h"

namespace tesra::server {

// Gives nullopt when the account has no row, no document or no valid "_pid"; the score route
// answers that with 404.
std::optional<store::EventPlayer> eventPlayer(Services& services, const std::string& account) {
    const auto row = services.store.accounts().account(account);
    if (!row || !row->doc) return std::nullopt;
    // With exceptions off, malformed JSON yields a discarded value instead of throwing.
    const auto doc = nlohmann::json::parse(*row->doc, nullptr, false);
    const std::string pid = stringMember(doc, "_pid");
    if (!isCompactGuid(pid)) return std::nullopt;
    store::EventPlayer p;
    p.account = account;
    p.pid = pid;
    p.name = stringMember(doc, "eventUserName").substr(0, 64);
    const auto img = intMember(doc, "eventUserImg");
    // A missing image number, or one outside 0 to 9999, becomes 0 rather than a refusal.
    p.img = img && *img >= 0 && *img < 10000 ? static_cast<int>(*img) : 0;
    return p;
}

} // namespace tesra::server
