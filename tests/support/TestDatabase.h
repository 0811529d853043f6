#pragma once
// The database a test's server or store runs on. The server's suite runs
// twice: on SQLite (a file in the test's folder), and on PostgreSQL, when
// TESRA_TEST_PG_FILE names the URL file of a throwaway cluster
// (scripts/pg-cluster.sh, started by CTest around that run); each test then
// gets a fresh database of its own in it.

#include <filesystem>
#include <string>

namespace engine::testing {

// Whether this run is on PostgreSQL.
bool testingOnPostgres();
// Whether this run is on PostgreSQL but its cluster could not be started
// (PostgreSQL not installed): its tests skip.
bool postgresMissing();
// A new, empty database: the --db argument of tesra-server (a file in `dir`
// on SQLite). Throws when the cluster cannot make one.
std::string freshTestDatabase(const std::filesystem::path& dir);
// Every row of every table of the PostgreSQL database `url`, as text.
std::string testDatabaseText(const std::string& url);
// The URL of database `name` in the test cluster.
std::string testClusterUrl(const std::string& name);

} // namespace engine::testing
