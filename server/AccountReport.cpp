/*
 * Gathers what the store holds about one account into a single JSON object, and resolves a query
 * text to an account id. The report starts from the account row, without which there is no report,
 * and adds devices, purchases, links and grants under the same id. An id found by findAccount is
 * what accountReport takes.
 */
#include "server/AccountReport.h"

#include "server/Ids.h"
#include "server/Grants.h"
#include "server/store/Store.h"

namespace tesra::server {

namespace {

using nlohmann::json;

// Missing text becomes JSON null. The false argument turns parse exceptions off, so malformed text
// gives a discarded value instead of throwing.
json parsedOrNull(const std::optional<std::string>& text) {
    if (!text) return nullptr;
    return json::parse(*text, nullptr, false);
}

} // namespace

std::optional<json> accountReport(store::Store& store, const std::string& accountId) {
    auto& accounts = store.accounts();
    auto row = accounts.account(accountId);
    if (!row) return std::nullopt;
    json devices = json::array();
    for (const auto& d : accounts.devicesOf(accountId)) {
        // A device is current when its base version equals the account's: with the account at 7, a
        // device based on 6 reports false.
        devices.push_back({{"deviceid", d.deviceId},
                           {"current", d.baseVersion == row->version},
                           {"base_version", d.baseVersion},
                           {"updated_ms", d.updatedAt},
                           {"client_info", parsedOrNull(d.clientInfo)},
                           {"copy", parsedOrNull(d.doc)}});
    }
    json purchases = json::array();
    for (const auto& p : store.purchases().history(accountId)) {
        purchases.push_back({{"transaction", p.transaction},
                             {"sku", p.sku},
                             {"price_cents", p.priceCents},
                             {"store", p.store},
                             {"device", p.device},
                             {"at", p.at}});
    }
    return json{{"accountid", row->id},
                {"version", row->version},
                {"current_device", row->currentDevice ? json(*row->currentDevice) : json(nullptr)},
                {"created", row->createdAt},
                {"updated", row->updatedAt},
                {"links", accounts.linksOf(accountId)},
                {"current_copy", parsedOrNull(row->doc)},
                {"devices", devices},
                {"purchases", purchases},
                {"grants", extdataDocument(store.grants(), accountId)["extdata"]}};
}

// Tries the query as an account id, then as a link, then as an identity name. Text shaped like an
// id that matches no account still goes on to the later lookups.
std::optional<std::string> findAccount(store::Store& store, const std::string& query) {
    if (isCompactGuid(query) && store.accounts().account(query)) return query;
    if (isSafeToken(query, 128))
        if (auto account = store.accounts().accountOfLink(query)) return account;
    if (auto id = store.identities().byName(query)) return store.accounts().accountOfLink(id->linkId);
    return std::nullopt;
}

} // namespace tesra::server
