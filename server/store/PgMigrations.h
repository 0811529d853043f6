#pragma once
// The schema for PostgreSQL: the same named migrations as
// allSqliteMigrations() (SqliteMigrations.h), each expressed for
// PostgreSQL, plus what PostgreSQL needs besides. Every SQLite migration
// must have its PostgreSQL form here: migrate() refuses a database whose
// list lacks one.

#include <vector>

#include "server/store/SqliteMigrations.h"

namespace tesra::server::store {

std::vector<Migration> allPgMigrations();

} // namespace tesra::server::store
