/*
 * Records store purchases, one row per transaction id, and lists them by account. record() looks
 * for the transaction before it inserts, so sending the same purchase again is harmless and is
 * reported as such.
 */
#include "server/store/SqlitePurchaseStore.h"

#include <optional>

#include "server/store/SqliteMigrations.h"

namespace tesra::server::store {

std::vector<Migration> purchaseMigrations() {
    return {
        {"purchases-1", R"sql(
            CREATE TABLE purchases (
                txn         TEXT PRIMARY KEY,
                account     TEXT NOT NULL,
                device      TEXT NOT NULL,
                sku         TEXT NOT NULL,
                price_cents INTEGER NOT NULL,
                store       TEXT NOT NULL,
                at          INTEGER NOT NULL
            );
            CREATE INDEX purchases_by_account ON purchases (account, at);
        )sql"},
    };
}

PurchaseStore::Outcome SqlitePurchaseStore::record(const Purchase& p) {
    Db::Write tx(_db);
    std::optional<Outcome> seen;
    {
        // The transaction id alone decides whether a purchase is new. Device, price and time are
        // not compared, and the first row stays unchanged.
        auto q = tx.prepare("SELECT account, sku FROM purchases WHERE txn = ?1");
        q.bind(1, std::string_view(p.transaction));
        // The comparison is evaluated first, then the choice, then the assignment. The same
        // account with a different sku also gives OtherOwner.
        if (q.step()) seen = q.text(0) == p.account && q.text(1) == p.sku ? Outcome::AlreadyRecorded : Outcome::OtherOwner;
    }
    if (seen) {
        tx.commit();  // the first record may be in this very batch
        return *seen;
    }
    tx.prepare("INSERT INTO purchases (txn, account, device, sku, price_cents, store, at) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)")
        .bind(1, std::string_view(p.transaction))
        .bind(2, std::string_view(p.account))
        .bind(3, std::string_view(p.device))
        .bind(4, std::string_view(p.sku))
        .bind(5, p.priceCents)
        .bind(6, std::string_view(p.store))
        .bind(7, p.at)
        .run();
    tx.commit();
    return Outcome::Recorded;
}

std::vector<Purchase> SqlitePurchaseStore::history(const std::string& account) {
    Db::Read r(_db);
    // Oldest first. Purchases with an equal time come in the order of their rowid, which SQLite
    // keeps beside a TEXT primary key.
    auto q = r.prepare("SELECT txn, account, device, sku, price_cents, store, at FROM purchases "
                       "WHERE account = ?1 ORDER BY at, rowid");
    q.bind(1, std::string_view(account));
    std::vector<Purchase> out;
    while (q.step()) out.push_back({q.text(0), q.text(1), q.text(2), q.text(3), q.int64(4), q.text(5), q.int64(6)});
    return out;
}

} // namespace tesra::server::store
