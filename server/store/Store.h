#pragma once
// The server's storage, behind one interface per feature area so that a
// backend other than SQLite (PostgreSQL, for deployments of several server
// processes) can be added without touching the handlers. Handlers reach the
// areas through Store; openStore() picks the backend.
//
// A new area: an interface header here (FooStore.h), its SQL implementation
// (SqliteFooStore.cpp, on Db.h: the same code runs on SQLite and
// PostgreSQL) with its tables as named migrations (SqliteMigrations.h, and
// their PostgreSQL form in PgMigrations.cpp), and one accessor below.
//
// Every call is one transaction: it either happens whole or not at all, and
// once it returns its change survives a crash of the process.

#include <filesystem>
#include <memory>
#include <string>

#include "server/store/AccountStore.h"
#include "server/store/AssetStore.h"
#include "server/store/ChangeLog.h"
#include "server/store/DocumentStore.h"
#include "server/store/GrantStore.h"
#include "server/store/LogStore.h"
#include "server/store/EventStore.h"
#include "server/store/PurchaseStore.h"
#include "server/store/IdentityStore.h"
#include "server/store/PushStore.h"
#include "server/store/StreamStore.h"

namespace tesra::server::store {

class Store {
public:
    virtual ~Store() = default;

    // Changes that other processes and the feeds must hear about.
    virtual ChangeLog& changes() = 0;
    // Documents that feeds publish (the versions document...).
    virtual DocumentStore& documents() = 0;
    virtual AccountStore& accounts() = 0;
    virtual GrantStore& grants() = 0;
    virtual LogStore& logs() = 0;
    virtual AssetStore& assets() = 0;
    // The realtime connection's sessions, game messages and server data.
    virtual StreamStore& stream() = 0;
    // Live events and leaderboards.
    virtual EventStore& events() = 0;
    // Push notification registrations and settings.
    virtual PushStore& push() = 0;
    // In-app purchases the game reported.
    virtual PurchaseStore& purchases() = 0;
    // Tesra IDs and their sign-in sessions.
    virtual IdentityStore& identities() = 0;
};

// The SQLite store in `file` (created when missing), its migrations applied.
// Throws std::runtime_error when the file cannot be opened or migrated.
std::unique_ptr<Store> openSqliteStore(const std::filesystem::path& file);

// The store `db` names: a PostgreSQL connection URL ("postgresql://..." or
// "postgres://...", see PgDb.h) or else an SQLite file. Throws
// std::runtime_error when it cannot be reached or migrated.
std::unique_ptr<Store> openStore(const std::string& db);
bool isPostgresUrl(const std::string& db);
// `db` for log lines: a URL without its password.
std::string describeDatabase(const std::string& db);

} // namespace tesra::server::store
