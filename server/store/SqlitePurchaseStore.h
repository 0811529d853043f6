#pragma once
// The SQLite backend of PurchaseStore (tables in purchaseMigrations()).

#include "server/store/PurchaseStore.h"
#include "server/store/SqliteDb.h"

namespace tesra::server::store {

class SqlitePurchaseStore : public PurchaseStore {
public:
    explicit SqlitePurchaseStore(SqliteDb& db) : _db(db) {}
    Outcome record(const Purchase& purchase) override;
    std::vector<Purchase> history(const std::string& account) override;

private:
    SqliteDb& _db;
};

} // namespace tesra::server::store
