/*
 * Keeps identities and their sessions in two tables, tesra_ids and tesra_sessions. A session row
 * maps a token hash to a link id, so a caller gets from a token to an identity through
 * sessionLink() and then byLink(). Names are found through a folded copy, name_key, which create()
 * writes and byName() computes again. Hashes are stored as given; nothing here computes or checks
 * them.
 */
#include "server/store/SqliteIdentityStore.h"

#include "server/store/SqliteMigrations.h"

namespace tesra::server::store {

// name keeps the spelling as entered, while name_key carries the UNIQUE rule. A session refers to
// its identity, so the identity has to be created first.
std::vector<Migration> identityMigrations() {
    return {
        {"tesraid-1", R"sql(
            CREATE TABLE tesra_ids (
                link_id       TEXT PRIMARY KEY,
                name          TEXT NOT NULL,
                name_key      TEXT NOT NULL UNIQUE,
                picture       TEXT NOT NULL,
                password_hash TEXT NOT NULL,
                created       INTEGER NOT NULL
            );
            CREATE TABLE tesra_sessions (
                token_hash TEXT PRIMARY KEY,
                link_id    TEXT NOT NULL REFERENCES tesra_ids (link_id),
                created    INTEGER NOT NULL
            );
            CREATE INDEX tesra_sessions_link ON tesra_sessions (link_id);
        )sql"},
    };
}

namespace {

// Names are unique without regard to ASCII case ("Ana" and "ANA" are one).
std::string nameKey(std::string_view name) {
    // Folds A to Z and copies other bytes: "Ana" becomes "ana", "Éva" stays "Éva". A change to
    // this rule would put new lookups out of step with the name_key values already stored.
    std::string key(name);
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// Expects the columns link_id, name, picture, password_hash in this order, as both lookups select
// them.
std::optional<TesraId> readId(Statement& q) {
    if (!q.step()) return std::nullopt;
    return TesraId{q.text(0), q.text(1), q.text(2), q.text(3)};
}

} // namespace

bool SqliteIdentityStore::create(const TesraId& id, int64_t nowMs) {
    Db::Write tx(_db);
    {
        // A taken name gives false before anything is written. A link_id already in use is not
        // looked for here; the primary key makes that insert fail.
        auto q = tx.prepare("SELECT 1 FROM tesra_ids WHERE name_key = ?1");
        q.bind(1, nameKey(id.name));
        if (q.step()) return false;
    }
    tx.prepare("INSERT INTO tesra_ids (link_id, name, name_key, picture, password_hash, created) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bind(1, std::string_view(id.linkId))
        .bind(2, std::string_view(id.name))
        .bind(3, nameKey(id.name))
        .bind(4, std::string_view(id.picture))
        .bind(5, std::string_view(id.passwordHash))
        .bind(6, nowMs)
        .run();
    tx.commit();
    return true;
}

std::optional<TesraId> SqliteIdentityStore::byName(const std::string& name) {
    Db::Read r(_db);
    auto q = r.prepare("SELECT link_id, name, picture, password_hash FROM tesra_ids WHERE name_key = ?1");
    q.bind(1, nameKey(name));
    return readId(q);
}

std::optional<TesraId> SqliteIdentityStore::byLink(const std::string& linkId) {
    Db::Read r(_db);
    auto q = r.prepare("SELECT link_id, name, picture, password_hash FROM tesra_ids WHERE link_id = ?1");
    q.bind(1, std::string_view(linkId));
    return readId(q);
}

void SqliteIdentityStore::addSession(const std::string& tokenHash, const std::string& linkId, int64_t nowMs) {
    Db::Write tx(_db);
    tx.prepare("INSERT INTO tesra_sessions (token_hash, link_id, created) VALUES (?1, ?2, ?3)")
        .bind(1, std::string_view(tokenHash))
        .bind(2, std::string_view(linkId))
        .bind(3, nowMs)
        .run();
    tx.commit();
}

std::optional<std::string> SqliteIdentityStore::sessionLink(const std::string& tokenHash) {
    Db::Read r(_db);
    auto q = r.prepare("SELECT link_id FROM tesra_sessions WHERE token_hash = ?1");
    q.bind(1, std::string_view(tokenHash));
    if (!q.step()) return std::nullopt;
    return q.text(0);
}

void SqliteIdentityStore::removeSession(const std::string& tokenHash) {
    Db::Write tx(_db);
    tx.prepare("DELETE FROM tesra_sessions WHERE token_hash = ?1").bind(1, std::string_view(tokenHash)).run();
    tx.commit();
}

bool SqliteIdentityStore::setPicture(const std::string& linkId, const std::string& picture) {
    Db::Write tx(_db);
    tx.prepare("UPDATE tesra_ids SET picture = ?2 WHERE link_id = ?1")
        .bind(1, std::string_view(linkId))
        .bind(2, std::string_view(picture))
        .run();
    // Counts the rows matched, so setting the same picture again still gives true, and an unknown
    // linkId gives false.
    const bool changed = tx.changes() > 0;
    tx.commit();
    return changed;
}

} // namespace tesra::server::store
