#pragma once
// The SQLite backend of Store: one database file, one connection (SqliteDb),
// one object per area sharing it.

#include <filesystem>
#include <memory>

#include "server/store/SqliteAccountStore.h"
#include "server/store/SqliteContentStore.h"
#include "server/store/SqliteDb.h"
#include "server/store/SqliteEventStore.h"
#include "server/store/SqlitePurchaseStore.h"
#include "server/store/SqlitePushStore.h"
#include "server/store/SqliteStreamStore.h"
#include "server/store/Store.h"

namespace tesra::server::store {

// Now, for the tables' time columns.
int64_t unixSeconds();
int64_t unixMillis();

// Appends a change row inside a write transaction of an area.
void noteChange(SqliteDb::Write& tx, const std::string& topic, const std::string& key);

class SqliteChangeLog : public ChangeLog {
public:
    explicit SqliteChangeLog(SqliteDb& db) : _db(db) {}
    void note(const std::string& topic, const std::string& key) override;
    std::vector<Change> since(int64_t seq, size_t limit) override;
    int64_t latest() override;

private:
    SqliteDb& _db;
};

class SqliteDocumentStore : public DocumentStore {
public:
    explicit SqliteDocumentStore(SqliteDb& db) : _db(db) {}
    std::optional<std::string> get(const std::string& topic, const std::string& owner) override;
    void put(const std::string& topic, const std::string& owner, const std::string& json) override;

private:
    SqliteDb& _db;
};

class SqliteStore : public Store {
public:
    explicit SqliteStore(const std::filesystem::path& file);
    ChangeLog& changes() override { return _changes; }
    DocumentStore& documents() override { return _documents; }
    AccountStore& accounts() override { return _accounts; }
    GrantStore& grants() override { return _grants; }
    LogStore& logs() override { return _logs; }
    AssetStore& assets() override { return _assets; }
    StreamStore& stream() override { return _stream; }
    EventStore& events() override { return _events; }
    PushStore& push() override { return _push; }
    PurchaseStore& purchases() override { return _purchases; }

    SqliteDb& db() { return _db; }

private:
    SqliteDb _db;
    SqliteChangeLog _changes;
    SqliteDocumentStore _documents;
    SqliteAccountStore _accounts;
    SqliteGrantStore _grants;
    SqliteLogStore _logs;
    SqliteAssetStore _assets;
    SqliteStreamStore _stream{_db};
    SqliteEventStore _events{_db};
    SqlitePushStore _push{_db};
    SqlitePurchaseStore _purchases{_db};
};

// Applies the migrations not applied yet (see SqliteMigrations.h).
void migrate(SqliteDb& db);

} // namespace tesra::server::store
