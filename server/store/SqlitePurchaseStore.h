#pragma once
// The SQLite backend of PurchaseStore (tables in purchaseMigrations()).

#include "server/store/PurchaseStore.h"
#include "server/store/Db.h"

namespace tesra::server::store {

class SqlitePurchaseStore : public PurchaseStore {
public:
    explicit SqlitePurchaseStore(Db& db) : _db(db) {}
    Outcome record(const Purchase& purchase) override;
    std::vector<Purchase> history(const std::string& account) override;

private:
    Db& _db;
};

} // namespace tesra::server::store
