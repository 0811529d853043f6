#pragma once
// The SQLite schema as named migrations. Each is applied once, in its own
// transaction, in the order of allSqliteMigrations(); the table "migrations"
// records the names applied. A migration never changes once released: a
// schema change is a new migration after it. Each area keeps its list in its
// own file.

#include <string_view>
#include <vector>

namespace tesra::server::store {

struct Migration {
    std::string_view name;  // unique, e.g. "accounts-1"
    const char* sql;        // fixed statements; no values
};

std::vector<Migration> coreMigrations();
std::vector<Migration> streamMigrations();
std::vector<Migration> eventMigrations();
std::vector<Migration> pushMigrations();
std::vector<Migration> purchaseMigrations();

// Every area's migrations, in order.
std::vector<Migration> allSqliteMigrations();

} // namespace tesra::server::store
