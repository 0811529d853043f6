/*
 * Holds the tables shared by the areas, changes and documents, and joins the lists of several
 * areas into the one sequence that migrate() works through.
 */
#include "server/store/SqliteMigrations.h"

#include "server/store/SqliteAccountStore.h"
#include "server/store/SqliteContentStore.h"

namespace tesra::server::store {

// AUTOINCREMENT keeps SQLite from reusing a seq, even after the newest rows are deleted, so a
// reader may remember the last seq it saw.
std::vector<Migration> coreMigrations() {
    return {
        {"changes-1", R"sql(
            CREATE TABLE changes (
                seq   INTEGER PRIMARY KEY AUTOINCREMENT,
                topic TEXT NOT NULL,
                key   TEXT NOT NULL,
                at    INTEGER NOT NULL
            );
        )sql"},
        {"documents-1", R"sql(
            CREATE TABLE documents (
                topic      TEXT NOT NULL,
                owner      TEXT NOT NULL,
                json       TEXT NOT NULL,
                updated_at INTEGER NOT NULL,
                PRIMARY KEY (topic, owner)
            );
        )sql"},
    };
}

std::vector<Migration> allSqliteMigrations() {
    std::vector<Migration> all;
    // Order matters: migrations run in list order.
    for (auto* area : {&coreMigrations, &accountMigrations, &contentMigrations, &streamMigrations, &eventMigrations,
                       &pushMigrations, &purchaseMigrations}) {
        auto list = area();
        all.insert(all.end(), list.begin(), list.end());
    }
    return all;
}

} // namespace tesra::server::store
