/*
 * Opens a database, brings its schema up to date and offers the stores on it as one Store. A
 * string goes through openDb(), which picks SQLite or PostgreSQL, and SqlStore then runs migrate()
 * before its stores are used. The change log and the document store are also here. Writers add a
 * change row with noteChange() inside their own transaction, and readers follow the log by its seq
 * numbers.
 */
#include "server/store/SqliteStore.h"

#include <algorithm>
#include <chrono>

#include "server/store/PgDb.h"
#include "server/store/PgMigrations.h"
#include "server/store/SqliteMigrations.h"

namespace tesra::server::store {

// Whole seconds, rounded down: 1999 ms after the epoch gives 1. The time columns written in this
// file use seconds, so do not mix them with the nowMs values of other areas.
int64_t unixSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t unixMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void migrate(Db& db) {
    {
        Db::Write tx(db);
        tx.execScript("CREATE TABLE IF NOT EXISTS migrations (name TEXT PRIMARY KEY, applied_at BIGINT NOT NULL)");
        tx.commit();
    }
    const bool postgres = db.engine() == Db::Engine::Postgres;
    const std::vector<Migration> list = postgres ? allPgMigrations() : allSqliteMigrations();
    // Compares the names of both lists before any of them is applied, so a migration that lacks
    // its PostgreSQL form stops the start instead of leaving a partial schema.
    if (postgres)
        for (const Migration& m : allSqliteMigrations())
            if (std::none_of(list.begin(), list.end(), [&](const Migration& p) { return p.name == m.name; }))
                throw DbError("migration " + std::string(m.name) + " has no PostgreSQL form");
    for (const Migration& m : list) {
        Db::Write tx(db);
        {
            // The test, the script and the record share one transaction. A script that fails is
            // thus not recorded as applied, and the next start tries it again.
            auto q = tx.prepare("SELECT 1 FROM migrations WHERE name = ?1");
            q.bind(1, m.name);
            if (q.step()) continue;
        }
        tx.execScript(m.sql);
        auto ins = tx.prepare("INSERT INTO migrations (name, applied_at) VALUES (?1, ?2)");
        ins.bind(1, m.name).bind(2, unixSeconds()).run();
        tx.commit();
    }
}

// Leaves the commit to the caller, so the change row becomes visible together with the data it
// announces.
void noteChange(Db::Write& tx, const std::string& topic, const std::string& key) {
    tx.prepare("INSERT INTO changes (topic, key, at) VALUES (?1, ?2, ?3)")
        .bind(1, topic)
        .bind(2, key)
        .bind(3, unixSeconds())
        .run();
}

void SqlChangeLog::note(const std::string& topic, const std::string& key) {
    Db::Write tx(_db);
    noteChange(tx, topic, key);
    tx.commit();
}

std::vector<Change> SqlChangeLog::since(int64_t seq, size_t limit) {
    Db::Read r(_db);
    // seq is exclusive. With rows 6, 7 and 8, since(5, 2) returns 6 and 7, and since(7, 2) returns
    // 8.
    auto q = r.prepare("SELECT seq, topic, key FROM changes WHERE seq > ?1 ORDER BY seq LIMIT ?2");
    q.bind(1, seq).bind(2, static_cast<int64_t>(limit));
    std::vector<Change> out;
    while (q.step()) out.push_back(Change{q.int64(0), q.text(1), q.text(2)});
    return out;
}

int64_t SqlChangeLog::latest() {
    Db::Read r(_db);
    // An empty log gives 0, which lies before the first seq that SQLite hands out, so since(0,
    // ...) starts at the beginning.
    auto q = r.prepare("SELECT COALESCE(MAX(seq), 0) FROM changes");
    return q.step() ? q.int64(0) : 0;
}

std::optional<std::string> SqlDocumentStore::get(const std::string& topic, const std::string& owner) {
    Db::Read r(_db);
    auto q = r.prepare("SELECT json FROM documents WHERE topic = ?1 AND owner = ?2");
    q.bind(1, topic).bind(2, owner);
    if (!q.step()) return std::nullopt;
    return q.text(0);
}

void SqlDocumentStore::put(const std::string& topic, const std::string& owner, const std::string& json) {
    Db::Write tx(_db);
    tx.prepare("INSERT INTO documents (topic, owner, json, updated_at) VALUES (?1, ?2, ?3, ?4) "
               "ON CONFLICT (topic, owner) DO UPDATE SET json = excluded.json, updated_at = excluded.updated_at")
        .bind(1, topic)
        .bind(2, owner)
        .bind(3, json)
        .bind(4, unixSeconds())
        .run();
    noteChange(tx, topic, owner);
    tx.commit();
}

// _owned is declared first, so it is built before the stores that refer to it and destroyed after
// them. Tables may not exist until migrate() has run, so a store's constructor must not query
// them.
SqlStore::SqlStore(std::unique_ptr<Db> db)
    : _owned(std::move(db)), _db(*_owned), _changes(_db), _documents(_db), _accounts(_db), _grants(_db), _logs(_db), _assets(_db) {
    migrate(_db);
}

std::unique_ptr<Store> openSqliteStore(const std::filesystem::path& file) {
    return std::make_unique<SqlStore>(std::make_unique<SqliteDb>(file));
}

bool isPostgresUrl(const std::string& db) {
    // Only these two lower-case prefixes count as PostgreSQL; other text is taken as a file path
    // by openDb().
    return db.starts_with("postgresql://") || db.starts_with("postgres://");
}

std::string describeDatabase(const std::string& db) { return isPostgresUrl(db) ? describePgUrl(db) : db; }

std::unique_ptr<Db> openDb(const std::string& db) {
    if (isPostgresUrl(db)) return std::make_unique<PgDb>(db);
    return std::make_unique<SqliteDb>(db);
}

std::unique_ptr<Store> openStore(const std::string& db) { return std::make_unique<SqlStore>(openDb(db)); }

} // namespace tesra::server::store
