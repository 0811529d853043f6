#pragma once
// Store on an SQL database (Db: SqliteDb or PgDb), one object per area
// sharing it.

#include <filesystem>
#include <functional>
#include <memory>

#include "server/store/SqliteAccountStore.h"
#include "server/store/SqliteContentStore.h"
#include "server/store/SqliteDb.h"
#include "server/store/SqliteEventStore.h"
#include "server/store/SqlitePurchaseStore.h"
#include "server/store/SqliteIdentityStore.h"
#include "server/store/SqlitePushStore.h"
#include "server/store/SqliteStreamStore.h"
#include "server/store/Store.h"

namespace tesra::server::store {

// Now, for the tables' time columns.
int64_t unixSeconds();
int64_t unixMillis();

// Appends a change row inside a write transaction of an area.
void noteChange(Db::Write& tx, const std::string& topic, const std::string& key);

class SqlChangeLog : public ChangeLog {
public:
    explicit SqlChangeLog(Db& db) : _db(db) {}
    void note(const std::string& topic, const std::string& key) override;
    std::vector<Change> since(int64_t seq, size_t limit) override;
    int64_t latest() override;
    void onNoted(std::function<void()> wake) override { _db.onChangesNoted(std::move(wake)); }

private:
    Db& _db;
};

class SqlDocumentStore : public DocumentStore {
public:
    explicit SqlDocumentStore(Db& db) : _db(db) {}
    std::optional<std::string> get(const std::string& topic, const std::string& owner) override;
    void put(const std::string& topic, const std::string& owner, const std::string& json) override;

private:
    Db& _db;
};

class SqlStore : public Store {
public:
    // Applies the migrations the database lacks.
    explicit SqlStore(std::unique_ptr<Db> db);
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
    IdentityStore& identities() override { return _identities; }

    Db& db() { return _db; }

private:
    std::unique_ptr<Db> _owned;
    Db& _db;
    SqlChangeLog _changes;
    SqlDocumentStore _documents;
    SqliteAccountStore _accounts;
    SqliteGrantStore _grants;
    SqliteLogStore _logs;
    SqliteAssetStore _assets;
    SqliteStreamStore _stream{_db};
    SqliteEventStore _events{_db};
    SqlitePushStore _push{_db};
    SqlitePurchaseStore _purchases{_db};
    SqliteIdentityStore _identities{_db};
};

// The database `db` names (see openStore()), not migrated.
std::unique_ptr<Db> openDb(const std::string& db);

// Applies the migrations not applied yet (see SqliteMigrations.h).
void migrate(Db& db);

} // namespace tesra::server::store
