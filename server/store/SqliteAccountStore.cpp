/*
 * Keeps accounts, each device's copy of an account's document, links and grants in SQL tables.
 * Work that reads and then writes an account goes through transact(), which gives the caller an
 * AccountTx bound to one write unit. The plain query methods each open a read of their own, so
 * their answer may be out of date by the time a later write runs. Grants are written in units of
 * their own, together with a change note. Rows are read by column position, so each SELECT list
 * must match its reader.
 */
#include "server/store/SqliteAccountStore.h"

#include <chrono>

#include "server/store/SqliteStore.h"

namespace tesra::server::store {

namespace {



// Takes columns in the order id, version, current_device, doc, created_at, updated_at; the SELECTs
// of both account() methods must keep it.
AccountRow readAccount(const Statement& q) {
    return AccountRow{q.text(0), q.int64(1), q.optText(2), q.optText(3), q.int64(4), q.int64(5)};
}

DeviceCopy readDevice(const Statement& q) {
    return DeviceCopy{q.text(0), q.text(1), q.int64(2), q.optText(3), q.optText(4), q.int64(5)};
}

class Tx : public AccountTx {
public:
    explicit Tx(Db::Write& w) : _w(w) {}

    std::optional<AccountRow> account(const std::string& accountId) override {
        auto q = _w.prepare("SELECT id, version, current_device, doc, created_at, updated_at FROM accounts WHERE id = ?1");
        q.bind(1, accountId);
        if (!q.step()) return std::nullopt;
        return readAccount(q);
    }

    // Updates the row in place: deleting and re-inserting it would cascade to the account's
    // devices and links. created_at is set only by the first insert (0 means now), and updated_at
    // comes from the clock, not from the row passed in.
    void putAccount(const AccountRow& row) override {
        _w.prepare("INSERT INTO accounts (id, version, current_device, doc, created_at, updated_at) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (id) DO UPDATE SET version = excluded.version, "
                   "current_device = excluded.current_device, doc = excluded.doc, updated_at = excluded.updated_at")
            .bind(1, row.id)
            .bind(2, row.version)
            .bindOpt(3, row.currentDevice)
            .bindOpt(4, row.doc)
            .bind(5, row.createdAt ? row.createdAt : unixSeconds())
            .bind(6, unixSeconds())
            .run();
    }

    std::optional<DeviceCopy> device(const std::string& accountId, const std::string& deviceId) override {
        auto q = _w.prepare("SELECT account_id, device_id, base_version, doc, client_info, updated_at FROM devices "
                            "WHERE account_id = ?1 AND device_id = ?2");
        q.bind(1, accountId).bind(2, deviceId);
        if (!q.step()) return std::nullopt;
        return readDevice(q);
    }

    // updated_at is in milliseconds here, while accounts and links use seconds: latestCopyOf() and
    // devicesOf() sort by it, and whole seconds would tie more often. The account row must exist
    // first, as account_id refers to it.
    void putDevice(const DeviceCopy& copy) override {
        _w.prepare("INSERT INTO devices (account_id, device_id, base_version, doc, client_info, updated_at) "
                   "VALUES (?1, ?2, ?3, ?4, ?5, ?6) ON CONFLICT (account_id, device_id) DO UPDATE SET "
                   "base_version = excluded.base_version, doc = excluded.doc, client_info = excluded.client_info, "
                   "updated_at = excluded.updated_at")
            .bind(1, copy.accountId)
            .bind(2, copy.deviceId)
            .bind(3, copy.baseVersion)
            .bindOpt(4, copy.doc)
            .bindOpt(5, copy.clientInfo)
            .bind(6, unixMillis())
            .run();
    }

    std::optional<std::string> linkedAccount(const std::string& linkId) override {
        auto q = _w.prepare("SELECT account_id FROM links WHERE link_id = ?1");
        q.bind(1, linkId);
        if (!q.step()) return std::nullopt;
        return q.text(0);
    }

    // link_id is the primary key, so a link leads to one account at a time and setting it again
    // moves it. An account can have several links.
    void setLink(const std::string& linkId, const std::string& accountId) override {
        _w.prepare("INSERT INTO links (link_id, account_id, linked_at) VALUES (?1, ?2, ?3) "
                   "ON CONFLICT (link_id) DO UPDATE SET account_id = excluded.account_id, linked_at = excluded.linked_at")
            .bind(1, linkId)
            .bind(2, accountId)
            .bind(3, unixSeconds())
            .run();
    }

    int removeLinks(const std::string& accountId) override {
        _w.prepare("DELETE FROM links WHERE account_id = ?1").bind(1, accountId).run();
        // Read straight after the DELETE, before another statement replaces the count.
        return _w.changes();
    }

private:
    Db::Write& _w;
};

} // namespace

// Each migration here also needs its PostgreSQL form in allPgMigrations(). The grants table does
// not refer to accounts, unlike devices and links, so a grant can be stored before its account
// exists and stays when the account row is deleted.
std::vector<Migration> accountMigrations() {
    return {
        {"accounts-1", R"sql(
            CREATE TABLE accounts (
                id             TEXT PRIMARY KEY,
                version        INTEGER NOT NULL,
                current_device TEXT,
                doc            TEXT,
                created_at     INTEGER NOT NULL,
                updated_at     INTEGER NOT NULL
            );
            CREATE TABLE devices (
                account_id   TEXT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
                device_id    TEXT NOT NULL,
                base_version INTEGER NOT NULL,
                doc          TEXT,
                client_info  TEXT,
                updated_at   INTEGER NOT NULL,
                PRIMARY KEY (account_id, device_id)
            );
            CREATE INDEX devices_by_device ON devices (device_id, updated_at);
            CREATE TABLE links (
                link_id    TEXT PRIMARY KEY,
                account_id TEXT NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
                linked_at  INTEGER NOT NULL
            );
            CREATE INDEX links_by_account ON links (account_id);
            CREATE TABLE grants (
                account_id TEXT NOT NULL,
                grant_id   TEXT NOT NULL,
                meta       TEXT NOT NULL,
                doc        TEXT NOT NULL,
                created_at INTEGER NOT NULL,
                seq        INTEGER NOT NULL,
                PRIMARY KEY (account_id, grant_id)
            );
        )sql"},
    };
}

// Naming an account in onlyAccount promises that body touches no other: on PostgreSQL the unit
// then runs beside units of other accounts. If body throws, commit() is not reached. The AccountTx
// lives only for the call, so body must not keep a reference to it.
void SqliteAccountStore::transact(std::string_view onlyAccount, const std::function<void(AccountTx&)>& body) {
    Db::Write w(_db, onlyAccount);
    Tx tx(w);
    body(tx);
    w.commit();
}

// A device may have a copy under several accounts; the newest one that holds a document wins, and
// rowid settles equal times.
std::optional<DeviceCopy> SqliteAccountStore::latestCopyOf(const std::string& deviceId) {
    Db::Read r(_db);
    auto q = r.prepare("SELECT account_id, device_id, base_version, doc, client_info, updated_at FROM devices "
                       "WHERE device_id = ?1 AND doc IS NOT NULL ORDER BY updated_at DESC, rowid DESC LIMIT 1");
    q.bind(1, deviceId);
    if (!q.step()) return std::nullopt;
    return readDevice(q);
}

std::optional<AccountRow> SqliteAccountStore::account(const std::string& accountId) {
    Db::Read r(_db);
    auto q = r.prepare("SELECT id, version, current_device, doc, created_at, updated_at FROM accounts WHERE id = ?1");
    q.bind(1, accountId);
    if (!q.step()) return std::nullopt;
    return readAccount(q);
}

std::vector<DeviceCopy> SqliteAccountStore::devicesOf(const std::string& accountId) {
    Db::Read r(_db);
    auto q = r.prepare("SELECT account_id, device_id, base_version, doc, client_info, updated_at FROM devices "
                       "WHERE account_id = ?1 ORDER BY updated_at");
    q.bind(1, accountId);
    std::vector<DeviceCopy> out;
    while (q.step()) out.push_back(readDevice(q));
    return out;
}

std::optional<std::string> SqliteAccountStore::accountOfLink(const std::string& linkId) {
    Db::Read r(_db);
    auto q = r.prepare("SELECT account_id FROM links WHERE link_id = ?1");
    q.bind(1, linkId);
    if (!q.step()) return std::nullopt;
    return q.text(0);
}

std::vector<std::string> SqliteAccountStore::linksOf(const std::string& accountId) {
    Db::Read r(_db);
    auto q = r.prepare("SELECT link_id FROM links WHERE account_id = ?1 ORDER BY link_id");
    q.bind(1, accountId);
    std::vector<std::string> out;
    while (q.step()) out.push_back(q.text(0));
    return out;
}

void SqliteGrantStore::add(const Grant& grant) {
    Db::Write w(_db);
    int64_t seq = 1;
    {
        // The unit names no account, so such units run one at a time and two adds cannot pick the
        // same seq. The number counts over all accounts: a highest seq of 7 gives 8, an empty
        // table gives 1.
        auto q = w.prepare("SELECT COALESCE(MAX(seq), 0) + 1 FROM grants");
        if (q.step()) seq = q.int64(0);
    }
    // Adding a known grant id replaces meta and doc but keeps created_at and seq, so the grant
    // holds its place in of().
    w.prepare("INSERT INTO grants (account_id, grant_id, meta, doc, created_at, seq) VALUES (?1, ?2, ?3, ?4, ?5, ?6) "
              "ON CONFLICT (account_id, grant_id) DO UPDATE SET meta = excluded.meta, doc = excluded.doc")
        .bind(1, grant.accountId)
        .bind(2, grant.grantId)
        .bind(3, grant.meta)
        .bind(4, grant.doc)
        .bind(5, grant.createdAt ? grant.createdAt : unixSeconds())
        .bind(6, seq)
        .run();
    // Written through the same unit, so the note and the grant are committed together.
    noteChange(w, "sdata.extdata", grant.accountId);
    w.commit();
}

std::vector<Grant> SqliteGrantStore::of(const std::string& accountId) {
    Db::Read r(_db);
    auto q = r.prepare("SELECT account_id, grant_id, meta, doc, created_at FROM grants WHERE account_id = ?1 ORDER BY seq");
    q.bind(1, accountId);
    std::vector<Grant> out;
    while (q.step()) out.push_back(Grant{q.text(0), q.text(1), q.text(2), q.text(3), q.int64(4)});
    return out;
}

bool SqliteGrantStore::remove(const std::string& accountId, const std::string& grantId) {
    Db::Write w(_db);
    w.prepare("DELETE FROM grants WHERE account_id = ?1 AND grant_id = ?2").bind(1, accountId).bind(2, grantId).run();
    // Nothing deleted means nothing to tell watchers, so a repeated removal adds no note.
    const bool removed = w.changes() > 0;
    if (removed) noteChange(w, "sdata.extdata", accountId);
    w.commit();
    return removed;
}

} // namespace tesra::server::store
