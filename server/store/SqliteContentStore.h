/*
 * Declares the log and asset stores, both working on a Db that they refer to but do not own, so it
 * must outlive them.
 */
#pragma once
// The SQLite tables of telemetry chunks and static assets.

#include "server/store/AssetStore.h"
#include "server/store/LogStore.h"
#include "server/store/Db.h"
#include "server/store/SqliteMigrations.h"

namespace tesra::server::store {

std::vector<Migration> contentMigrations();

class SqliteLogStore : public LogStore {
public:
    explicit SqliteLogStore(Db& db) : _db(db) {}
    // Returns the new chunk's id, or nothing when this device already stored a body with the same
    // hash. The same body from another device is stored as its own chunk.
    std::optional<int64_t> append(const std::string& deviceId, int64_t records, const std::string& body,
                                  const std::string& bodyHash) override;
    std::vector<LogChunk> chunksOf(const std::string& deviceId) override;
    std::vector<LogChunk> chunksSince(int64_t sinceMs) override;

private:
    Db& _db;
};

class SqliteAssetStore : public AssetStore {
public:
    explicit SqliteAssetStore(Db& db) : _db(db) {}
    void put(const Asset& asset) override;
    bool remove(const std::string& name) override;
    std::optional<Asset> get(const std::string& name) override;
    std::vector<Asset> list() override;

private:
    Db& _db;
};

} // namespace tesra::server::store
