/*
 * Gives each test a database according to one environment variable: a SQLite path in the test's
 * folder when it is unset, otherwise a new database created in a running PostgreSQL cluster. The
 * cluster's URL is read from the named file on each call, and the other PostgreSQL URLs are made
 * from it by swapping the database name. A set variable with an empty file means that the cluster
 * did not start.
 */
#include "tests/support/TestDatabase.h"

#include <libpq-fe.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace engine::testing {

namespace {

// A variable that is set but empty counts as unset, so such a run uses SQLite.
const char* urlFile() {
    const char* file = std::getenv("TESRA_TEST_PG_FILE");
    return file && *file ? file : nullptr;
}

// The cluster's URL ("postgresql://...:PORT/postgres?passfile=..."), or "".
std::string clusterUrl() {
    const char* file = urlFile();
    if (!file) return {};
    // A file that cannot be opened leaves the string empty, which postgresMissing() reports in the
    // same way as an empty file.
    std::ifstream in(file);
    std::string url;
    std::getline(in, url);
    return url;
}

} // namespace

bool testingOnPostgres() { return urlFile() != nullptr; }

bool postgresMissing() { return testingOnPostgres() && clusterUrl().empty(); }

std::string testClusterUrl(const std::string& name) {
    std::string url = clusterUrl();
    const size_t at = url.find("/postgres?");
    if (at == std::string::npos) throw std::runtime_error("no PostgreSQL test cluster (TESRA_TEST_PG_FILE)");
    // Replaces the 8 letters of "postgres" after the slash and keeps the parameters:
    // ".../postgres?passfile=p" with name "t7x1" becomes ".../t7x1?passfile=p".
    return url.replace(at + 1, 8, name);
}

std::string freshTestDatabase(const std::filesystem::path& dir) {
    if (!testingOnPostgres()) return (dir / "server.sqlite").string();
    // Together with the process id this keeps names apart between parallel test processes and
    // within one. The "x" separates process 1, database 23 (t1x23) from process 12, database 3
    // (t12x3).
    static std::atomic<int> counter{0};
    // Made of digits and letters only: a database name cannot be a bound
    // parameter.
    const std::string name = "t" + std::to_string(::getpid()) + "x" + std::to_string(++counter);
    PGconn* c = PQconnectdb(testClusterUrl("postgres").c_str());
    std::string error;
    if (PQstatus(c) != CONNECTION_OK) {
        error = PQerrorMessage(c);
    } else {
        PGresult* r = PQexec(c, ("CREATE DATABASE " + name).c_str());
        if (PQresultStatus(r) != PGRES_COMMAND_OK) error = PQresultErrorMessage(r);
        PQclear(r);
    }
    // A connection that failed must be finished too, and it owns its error message, so the text is
    // copied first and thrown only afterwards.
    PQfinish(c);
    if (!error.empty()) throw std::runtime_error("creating a test database: " + error);
    return testClusterUrl(name);
}

std::string testDatabaseText(const std::string& url) {
    PGconn* c = PQconnectdb(url.c_str());
    // Returns the first column of each row. On failure it closes the connection itself, because
    // the throw skips the PQfinish at the end.
    auto rows = [&](const std::string& sql) {
        std::string out;
        PGresult* r = PQexec(c, sql.c_str());
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            const std::string error = PQresultErrorMessage(r);
            PQclear(r);
            PQfinish(c);
            throw std::runtime_error("reading the test database: " + error);
        }
        std::vector<std::string> values;
        for (int i = 0; i < PQntuples(r); ++i) values.emplace_back(PQgetvalue(r, i, 0));
        PQclear(r);
        return values;
    };
    std::string all;
    for (const auto& table : rows("SELECT tablename FROM pg_tables WHERE schemaname = 'public'")) {
        // A table name cannot be a bound parameter, and without quotes PostgreSQL would fold its
        // capitals to lower case.
        char* quoted = PQescapeIdentifier(c, table.c_str(), table.size());
        const std::string name = quoted ? quoted : "";
        PQfreemem(quoted);
        for (const auto& row : rows("SELECT t::text FROM " + name + " t")) all += row + "\n";
    }
    PQfinish(c);
    return all;
}

} // namespace engine::testing
