/*
 * Declares a PushStore on a borrowed Db, covering device registrations and notification settings
 * with their defaults.
 */
#pragma once
// The SQLite backend of PushStore (tables in pushMigrations()).

#include <optional>

#include "server/store/PushStore.h"
#include "server/store/Db.h"

namespace tesra::server::store {

class SqlitePushStore : public PushStore {
public:
    explicit SqlitePushStore(Db& db) : _db(db) {}
    void registerDevice(const PushDevice& device, int64_t nowMs) override;
    std::vector<PushDevice> devicesOf(const std::string& account) override;
    nlohmann::json settings(const std::string& account) override;
    nlohmann::json defaults() override;
    void putSettings(const std::string& account, const nlohmann::json& doc) override;
    bool removeSettings(const std::string& account) override;

private:
    // The document saved under owner, which is an account or kDefaultSettings. Empty when there is
    // none or it is not a JSON object.
    std::optional<nlohmann::json> stored(const std::string& owner);
    // Not owned; it has to outlive this store.
    Db& _db;
};

} // namespace tesra::server::store
