#include "server/store/SqliteStore.h"

#include <chrono>

#include "server/store/SqliteMigrations.h"

namespace tesra::server::store {

int64_t unixSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

int64_t unixMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void migrate(SqliteDb& db) {
    {
        SqliteDb::Write tx(db);
        tx.execScript("CREATE TABLE IF NOT EXISTS migrations (name TEXT PRIMARY KEY, applied_at INTEGER NOT NULL)");
        tx.commit();
    }
    for (const Migration& m : allSqliteMigrations()) {
        SqliteDb::Write tx(db);
        {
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

void noteChange(SqliteDb::Write& tx, const std::string& topic, const std::string& key) {
    tx.prepare("INSERT INTO changes (topic, key, at) VALUES (?1, ?2, ?3)")
        .bind(1, topic)
        .bind(2, key)
        .bind(3, unixSeconds())
        .run();
}

void SqliteChangeLog::note(const std::string& topic, const std::string& key) {
    SqliteDb::Write tx(_db);
    noteChange(tx, topic, key);
    tx.commit();
}

std::vector<Change> SqliteChangeLog::since(int64_t seq, size_t limit) {
    SqliteDb::Read r(_db);
    auto q = r.prepare("SELECT seq, topic, key FROM changes WHERE seq > ?1 ORDER BY seq LIMIT ?2");
    q.bind(1, seq).bind(2, static_cast<int64_t>(limit));
    std::vector<Change> out;
    while (q.step()) out.push_back(Change{q.int64(0), q.text(1), q.text(2)});
    return out;
}

int64_t SqliteChangeLog::latest() {
    SqliteDb::Read r(_db);
    auto q = r.prepare("SELECT COALESCE(MAX(seq), 0) FROM changes");
    return q.step() ? q.int64(0) : 0;
}

std::optional<std::string> SqliteDocumentStore::get(const std::string& topic, const std::string& owner) {
    SqliteDb::Read r(_db);
    auto q = r.prepare("SELECT json FROM documents WHERE topic = ?1 AND owner = ?2");
    q.bind(1, topic).bind(2, owner);
    if (!q.step()) return std::nullopt;
    return q.text(0);
}

void SqliteDocumentStore::put(const std::string& topic, const std::string& owner, const std::string& json) {
    SqliteDb::Write tx(_db);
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

SqliteStore::SqliteStore(const std::filesystem::path& file)
    : _db(file), _changes(_db), _documents(_db), _accounts(_db), _grants(_db), _logs(_db), _assets(_db) {
    migrate(_db);
}

std::unique_ptr<Store> openSqliteStore(const std::filesystem::path& file) {
    return std::make_unique<SqliteStore>(file);
}

} // namespace tesra::server::store
