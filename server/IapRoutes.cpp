// PUT /api/iap/record?accountid=ACCOUNT&deviceid=DEVICE: the game reports a
// purchase it granted; PUT /api/iap/history?accountid=ACCOUNT: the account's
// purchases. A transaction is recorded once, for one account and one sku.

#include <cmath>

#include "server/Ids.h"
#include "server/Router.h"
#include "server/Routes.h"
#include "server/Services.h"
#include "server/UnixTime.h"
#include "server/store/Store.h"

namespace tesra::server {

namespace {

using nlohmann::json;

// No catalogue item costs more; anything above is a malformed report.
constexpr double kMaxPrice = 1000.0;

// Reads a string field and refuses it unless it is a safe token within the given length, so that
// what the record handler passes to the store has a bounded size and a plain alphabet.
std::string requireToken(const json& body, std::string_view field, size_t maxLength) {
    std::string value = requireString(body, field);
    if (!isSafeToken(value, maxLength))
        throw BadRequest("field \"" + std::string(field) + "\" must be 1 to " + std::to_string(maxLength) +
                         " of A-Z a-z 0-9 . _ -");
    return value;
}

// Converts the reported price to whole cents, so that stored amounts are exact integers. The range
// test comes first and keeps the rounded result between 0 and 100000.
int64_t requirePriceCents(const json& body) {
    auto it = body.find("price");
    if (it == body.end() || !it->is_number()) throw BadRequest("field \"price\" must be a number");
    const double price = it->get<double>();
    if (!std::isfinite(price) || price < 0 || price > kMaxPrice)
        throw BadRequest("field \"price\" must be between 0 and 1000");
    // Rounds instead of truncating: 19.99 * 100 is slightly below 1999 in binary floating point,
    // and a plain cast would store 1998.
    return std::llround(price * 100);
}

// The reverse of requirePriceCents for the history: 1999 cents go out as 19.99. The account is
// left out, as the caller named it in the query.
json toJson(const store::Purchase& p) {
    return {{"transaction", p.transaction}, {"sku", p.sku},     {"price", static_cast<double>(p.priceCents) / 100},
            {"store", p.store},             {"device", p.device}, {"at", p.at}};
}

} // namespace

// Both handlers keep a reference to the services, which must therefore outlive the router's use of
// them.
void registerIapRoutes(Router& router, Services& services) {
    router.add("PUT", "/api/iap/record", [&services](const HttpRequest& r) {
        store::Purchase p;
        p.account = requireGuidParam(r, "accountid");
        p.device = requireDeviceParam(r, "deviceid");
        const json body = jsonObjectBody(r);
        p.transaction = requireToken(body, "transaction", 128);
        p.sku = requireToken(body, "sku", 64);
        p.store = requireToken(body, "store", 32);
        p.priceCents = requirePriceCents(body);
        // The time is the server's clock at the report, not a value taken from the body.
        p.at = unixMillis();
        // A repeated report still succeeds, with "recorded" false, so a client that missed the
        // first answer can send it again. A transaction held by another owner leaves the switch
        // and gets the 409 below.
        switch (services.store.purchases().record(p)) {
        case store::PurchaseStore::Outcome::Recorded: return HttpResponse::json({{"result", "OK"}, {"recorded", true}});
        case store::PurchaseStore::Outcome::AlreadyRecorded:
            return HttpResponse::json({{"result", "OK"}, {"recorded", false}});
        case store::PurchaseStore::Outcome::OtherOwner: break;
        }
        return HttpResponse::error(409, "the transaction is recorded for another account or product");
    });

    router.add("PUT", "/api/iap/history", [&services](const HttpRequest& r) {
        const std::string account = requireGuidParam(r, "accountid");
        json list = json::array();
        for (const store::Purchase& p : services.store.purchases().history(account)) list.push_back(toJson(p));
        return HttpResponse::json({{"purchases", std::move(list)}});
    });
}

} // namespace tesra::server
