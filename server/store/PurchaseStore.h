#pragma once
// The in-app purchases the game reported: one row per store transaction,
// so that the server holds the record of every purchase and a transaction
// counts once, however often a device reports it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tesra::server::store {

struct Purchase {
    std::string transaction;  // the store's transaction id
    std::string account;      // compact GUID
    std::string device;
    std::string sku;
    int64_t priceCents = 0;
    std::string store;        // which purchase store took it ("test")
    int64_t at = 0;           // Unix ms of the first report
};

class PurchaseStore {
public:
    virtual ~PurchaseStore() = default;
    enum class Outcome { Recorded, AlreadyRecorded, OtherOwner };
    // Records the purchase unless its transaction is known: AlreadyRecorded
    // when it is, for the same account and sku (nothing changes);
    // OtherOwner when the transaction belongs to another account or sku.
    virtual Outcome record(const Purchase& purchase) = 0;
    // The account's purchases, oldest first.
    virtual std::vector<Purchase> history(const std::string& account) = 0;
};

} // namespace tesra::server::store
