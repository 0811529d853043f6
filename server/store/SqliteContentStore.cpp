/*
 * Stores two unrelated kinds of content: log chunks, which are only ever appended, and assets,
 * which are replaced or deleted by name. Each change runs in one Db::Write and lasts only if
 * commit() is reached; each query runs in a Db::Read of its own. Asset changes also call
 * noteChange() inside the same write.
 */
#include "server/store/SqliteContentStore.h"

#include <chrono>

#include "server/store/SqliteStore.h"

namespace tesra::server::store {

// The order matters, as logs-2 alters the table that logs-1 creates. Rows older than logs-2 keep a
// NULL body_hash, and since SQLite treats NULLs as distinct in a unique index, they never collide.
std::vector<Migration> contentMigrations() {
    return {
        {"logs-1", R"sql(
            CREATE TABLE log_chunks (
                id          INTEGER PRIMARY KEY AUTOINCREMENT,
                device_id   TEXT NOT NULL,
                received_at INTEGER NOT NULL,
                records     INTEGER NOT NULL,
                body        BLOB NOT NULL
            );
            CREATE INDEX log_chunks_by_device ON log_chunks (device_id, received_at);
        )sql"},
        {"logs-2", R"sql(
            ALTER TABLE log_chunks ADD COLUMN body_hash TEXT;
            CREATE UNIQUE INDEX log_chunks_once ON log_chunks (device_id, body_hash);
        )sql"},
        {"assets-1", R"sql(
            CREATE TABLE assets (
                name       TEXT PRIMARY KEY,
                hash       TEXT NOT NULL,
                config     INTEGER NOT NULL,
                content    BLOB NOT NULL,
                updated_at INTEGER NOT NULL
            );
        )sql"},
    };
}

std::optional<int64_t> SqliteLogStore::append(const std::string& deviceId, int64_t records, const std::string& body,
                                              const std::string& bodyHash) {
    Db::Write w(_db);
    w.prepare("INSERT INTO log_chunks (device_id, received_at, records, body, body_hash) VALUES (?1, ?2, ?3, ?4, ?5) "
              "ON CONFLICT (device_id, body_hash) DO NOTHING")
        .bind(1, deviceId)
        .bind(2, unixMillis())
        .bind(3, records)
        .bindBlob(4, body)
        .bind(5, bodyHash)
        .run();
    // A skipped duplicate changes no row, and lastInsertId() would then still name an earlier
    // insert, so it is read only when a row was stored. Both are read before commit() gives up the
    // writer to other units.
    const bool stored = w.changes() != 0;
    const int64_t id = stored ? w.lastInsertId() : 0;
    w.commit();  // also for a chunk sent before: its first copy may be in this very batch
    if (!stored) return std::nullopt;
    return id;
}

std::vector<LogChunk> SqliteLogStore::chunksOf(const std::string& deviceId) {
    Db::Read r(_db);
    auto q = r.prepare("SELECT id, device_id, received_at, records, body FROM log_chunks WHERE device_id = ?1 ORDER BY id");
    q.bind(1, deviceId);
    std::vector<LogChunk> out;
    while (q.step()) out.push_back(LogChunk{q.int64(0), q.text(1), q.int64(2), q.int64(3), q.blob(4)});
    return out;
}

// Covers all devices. The bound is inclusive and in milliseconds, like received_at.
std::vector<LogChunk> SqliteLogStore::chunksSince(int64_t sinceMs) {
    Db::Read r(_db);
    auto q = r.prepare("SELECT id, device_id, received_at, records, body FROM log_chunks WHERE received_at >= ?1 "
                       "ORDER BY id");
    q.bind(1, sinceMs);
    std::vector<LogChunk> out;
    while (q.step()) out.push_back(LogChunk{q.int64(0), q.text(1), q.int64(2), q.int64(3), q.blob(4)});
    return out;
}

// A second put under the same name overwrites the whole row. updated_at is in whole seconds,
// unlike received_at of the log chunks: 1700000000123 ms is stored as 1700000000.
void SqliteAssetStore::put(const Asset& asset) {
    Db::Write w(_db);
    w.prepare("INSERT INTO assets (name, hash, config, content, updated_at) VALUES (?1, ?2, ?3, ?4, ?5) "
              "ON CONFLICT (name) DO UPDATE SET hash = excluded.hash, config = excluded.config, "
              "content = excluded.content, updated_at = excluded.updated_at")
        .bind(1, asset.name)
        .bind(2, asset.hash)
        .bind(3, asset.config ? 1 : 0)
        .bindBlob(4, asset.content)
        .bind(5, unixMillis() / 1000)
        .run();
    // Called before commit() with the open write, so that the note belongs to the same unit as the
    // row.
    noteChange(w, "staticasset", asset.name);
    w.commit();
}

bool SqliteAssetStore::remove(const std::string& name) {
    Db::Write w(_db);
    w.prepare("DELETE FROM assets WHERE name = ?1").bind(1, name).run();
    const bool removed = w.changes() > 0;
    // Deleting an unknown name changes nothing, so no change is noted for it.
    if (removed) noteChange(w, "staticasset", name);
    w.commit();
    return removed;
}

std::optional<Asset> SqliteAssetStore::get(const std::string& name) {
    Db::Read r(_db);
    auto q = r.prepare("SELECT name, hash, config, content FROM assets WHERE name = ?1");
    q.bind(1, name);
    if (!q.step()) return std::nullopt;
    return Asset{q.text(0), q.text(1), q.int64(2) != 0, q.blob(3)};
}

// Leaves content empty in each asset, so a listing does not load the blobs; get() returns the
// bytes.
std::vector<Asset> SqliteAssetStore::list() {
    Db::Read r(_db);
    auto q = r.prepare("SELECT name, hash, config FROM assets ORDER BY name");
    std::vector<Asset> out;
    while (q.step()) out.push_back(Asset{q.text(0), q.text(1), q.int64(2) != 0, {}});
    return out;
}

} // namespace tesra::server::store
