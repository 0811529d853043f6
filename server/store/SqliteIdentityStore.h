/*
 * Declares an IdentityStore on a borrowed Db. Identities can be looked up by name or by link id,
 * and sessions are added, resolved and removed by token hash.
 */
#pragma once
// The SQLite backend of IdentityStore (tables in identityMigrations()).

#include "server/store/IdentityStore.h"
#include "server/store/Db.h"

namespace tesra::server::store {

class SqliteIdentityStore : public IdentityStore {
public:
    explicit SqliteIdentityStore(Db& db) : _db(db) {}
    bool create(const TesraId& id, int64_t nowMs) override;
    std::optional<TesraId> byName(const std::string& name) override;
    std::optional<TesraId> byLink(const std::string& linkId) override;
    void addSession(const std::string& tokenHash, const std::string& linkId, int64_t nowMs) override;
    std::optional<std::string> sessionLink(const std::string& tokenHash) override;
    void removeSession(const std::string& tokenHash) override;
    bool setPicture(const std::string& linkId, const std::string& picture) override;

private:
    // Not owned; it must stay alive as long as this store is used.
    Db& _db;
};

} // namespace tesra::server::store
