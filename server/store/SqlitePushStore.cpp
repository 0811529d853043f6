/*
 * Stores the devices registered for push messages and the notification settings of accounts.
 * Devices are keyed by account and device together, and registering again refreshes the row.
 * Settings are whole JSON documents, and the defaults live in the same table under the key
 * kDefaultSettings. settings() therefore tries three sources in turn: the account's own document,
 * the stored defaults, and the built-in ones.
 */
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
nlohmann::json builtInSettings() {
    // The doubled braces matter: nlohmann::json makes an object from a list of pairs that start
    // with a string. With one pair of braces fewer, "categories" would become an array of a name
    // and an object.
    return {{"allowAll", true},
            {"categories",
             {{"dailyReward", {{"name", "dailyReward"}, {"local", true}, {"toast", true}, {"on", true}}}}}};
}

} // namespace

void SqlitePushStore::registerDevice(const PushDevice& d, int64_t nowMs) {
    Db::Write tx(_db);
    // One row per account and device. Registering again replaces the other columns, updated
    // included, while the same device under a second account gets a row of its own.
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

std::vector<PushDevice> SqlitePushStore::devicesOf(const std::string& account) {
    Db::Read r(_db);
    // The device registered last comes first; device names settle equal times, so the order is
    // stable. The reads below go by column position and must follow any change to this list.
    auto q = r.prepare("SELECT account, device, sku, cfg, cert, token, info, push_enabled, region, name, lang, updated "
                       "FROM push_devices WHERE account = ?1 ORDER BY updated DESC, device");
    q.bind(1, std::string_view(account));
    std::vector<PushDevice> out;
    while (q.step()) {
        PushDevice d;
        d.account = q.text(0);
        d.device = q.text(1);
        d.sku = q.text(2);
        d.cfg = q.text(3);
        d.cert = q.text(4);
        d.token = q.text(5);
        d.info = q.text(6);
        // Stored as 0 or 1 by registerDevice().
        d.pushEnabled = q.int64(7) != 0;
        d.region = q.text(8);
        d.name = q.text(9);
        d.lang = q.text(10);
        d.updatedMs = q.int64(11);
        out.push_back(std::move(d));
    }
    return out;
}

std::optional<nlohmann::json> SqlitePushStore::stored(const std::string& owner) {
    Db::Read r(_db);
    auto q = r.prepare("SELECT doc FROM push_settings WHERE account = ?1");
    q.bind(1, std::string_view(owner));
    if (!q.step()) return std::nullopt;
    // With exceptions turned off, broken text gives a discarded value, which is not an object.
    // Such a row therefore counts as absent, and the caller falls back to the next source.
    auto doc = nlohmann::json::parse(q.text(0), nullptr, false);
    if (!doc.is_object()) return std::nullopt;
    return doc;
}

nlohmann::json SqlitePushStore::settings(const std::string& account) {
    // The account's document is returned as it is, not merged with the defaults: a category
    // missing from it stays missing.
    if (auto own = stored(account)) return *own;
    return defaults();
}

nlohmann::json SqlitePushStore::defaults() {
    // Writing a document with putSettings() under kDefaultSettings changes what accounts without a
    // document of their own get; removing it brings back the built-in one.
    if (auto set = stored(kDefaultSettings)) return *set;
    return builtInSettings();
}

void SqlitePushStore::putSettings(const std::string& account, const nlohmann::json& doc) {
    Db::Write tx(_db);
    // Replaces the whole document. dump() throws on text that is not valid UTF-8, in which case
    // this statement does not run.
    tx.prepare("INSERT INTO push_settings (account, doc) VALUES (?1, ?2) ON CONFLICT (account) DO UPDATE SET doc = "
               "excluded.doc")
        .bind(1, std::string_view(account))
        .bind(2, doc.dump())
        .run();
    tx.commit();
}

bool SqlitePushStore::removeSettings(const std::string& account) {
    Db::Write tx(_db);
    tx.prepare("DELETE FROM push_settings WHERE account = ?1").bind(1, std::string_view(account)).run();
    // False means that there was no row, so the account was on the defaults already.
    const bool removed = tx.changes() > 0;
    tx.commit();
    return removed;
}

} // namespace tesra::server::store
