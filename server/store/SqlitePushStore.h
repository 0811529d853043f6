#pragma once
// The SQLite backend of PushStore (tables in pushMigrations()).

#include "server/store/PushStore.h"
#include "server/store/SqliteDb.h"

namespace tesra::server::store {

class SqlitePushStore : public PushStore {
public:
    explicit SqlitePushStore(SqliteDb& db) : _db(db) {}
    void registerDevice(const PushDevice& device, int64_t nowMs) override;
    nlohmann::json settings(const std::string& account) override;

private:
    SqliteDb& _db;
};

} // namespace tesra::server::store
