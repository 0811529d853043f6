#include "server/store/SqlitePushStore.h"

#include "server/StreamFrame.h"
#include "server/store/SqliteMigrations.h"

namespace tesra::server::store {

std::vector<Migration> pushMigrations() {
    return {
        {"push-1", R"sql(
            CREATE TABLE push_devices (
                account      TEXT NOT NULL,
                device       TEXT NOT NULL,
                sku          TEXT NOT NULL,
                cfg          TEXT NOT NULL,
                cert         TEXT NOT NULL,
                token        TEXT NOT NULL,
                info         TEXT NOT NULL,
                push_enabled INTEGER NOT NULL,
                region       TEXT NOT NULL,
                name         TEXT NOT NULL,
                lang         TEXT NOT NULL,
                updated      INTEGER NOT NULL,
                PRIMARY KEY (account, device)
            );
            CREATE TABLE push_settings (
                account TEXT PRIMARY KEY,
                doc     TEXT NOT NULL
            );
        )sql"},
    };
}

namespace {

// What an account that never changed its settings gets: every category of
// the game's notifications on.
nlohmann::json defaultSettings() {
    return {{"allowAll", true},
            {"categories",
             {{"dailyReward", {{"name", "dailyReward"}, {"local", true}, {"toast", true}, {"on", true}}}}}};
}

} // namespace

void SqlitePushStore::registerDevice(const PushDevice& d, int64_t nowMs) {
    SqliteDb::Write tx(_db);
    tx.prepare("INSERT INTO push_devices (account, device, sku, cfg, cert, token, info, push_enabled, region, name, "
               "lang, updated) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12) ON CONFLICT (account, "
               "device) DO UPDATE SET sku = excluded.sku, cfg = excluded.cfg, cert = excluded.cert, token = "
               "excluded.token, info = excluded.info, push_enabled = excluded.push_enabled, region = "
               "excluded.region, name = excluded.name, lang = excluded.lang, updated = excluded.updated")
        .bind(1, std::string_view(d.account))
        .bind(2, std::string_view(d.device))
        .bind(3, std::string_view(d.sku))
        .bind(4, std::string_view(d.cfg))
        .bind(5, std::string_view(d.cert))
        .bind(6, std::string_view(d.token))
        .bind(7, std::string_view(d.info))
        .bind(8, d.pushEnabled ? 1 : 0)
        .bind(9, std::string_view(d.region))
        .bind(10, std::string_view(d.name))
        .bind(11, std::string_view(d.lang))
        .bind(12, nowMs)
        .run();
    tx.commit();
}

nlohmann::json SqlitePushStore::settings(const std::string& account) {
    SqliteDb::Read r(_db);
    auto q = r.prepare("SELECT doc FROM push_settings WHERE account = ?1");
    q.bind(1, std::string_view(account));
    if (q.step()) {
        auto doc = nlohmann::json::parse(q.text(0), nullptr, false);
        if (doc.is_object()) return doc;
    }
    return defaultSettings();
}

} // namespace tesra::server::store
