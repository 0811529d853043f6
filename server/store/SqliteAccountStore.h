/*
 * Declares two stores that implement the account and grant interfaces over a database handle given
 * to them. Account data is changed inside transact(), whose body receives an AccountTx, while the
 * other account methods answer lookups by device, account or link id.
 */
#pragma once
// The SQLite tables of accounts, device copies, links and grants.

#include "server/store/AccountStore.h"
#include "server/store/GrantStore.h"
#include "server/store/Db.h"
#include "server/store/SqliteMigrations.h"

namespace tesra::server::store {

std::vector<Migration> accountMigrations();

class SqliteAccountStore : public AccountStore {
public:
    explicit SqliteAccountStore(Db& db) : _db(db) {}
    // Declaring this override hides the base class's other transact() overloads, so the
    // using-declaration after it is needed to call them on this type.
    void transact(std::string_view onlyAccount, const std::function<void(AccountTx&)>& body) override;
    using AccountStore::transact;
    std::optional<DeviceCopy> latestCopyOf(const std::string& deviceId) override;
    std::optional<AccountRow> account(const std::string& accountId) override;
    std::vector<DeviceCopy> devicesOf(const std::string& accountId) override;
    std::vector<std::string> linksOf(const std::string& accountId) override;
    std::optional<std::string> accountOfLink(const std::string& linkId) override;

private:
    // Held by reference, not owned: the Db must outlive the store.
    Db& _db;
};

class SqliteGrantStore : public GrantStore {
public:
    explicit SqliteGrantStore(Db& db) : _db(db) {}
    void add(const Grant& grant) override;
    std::vector<Grant> of(const std::string& accountId) override;
    bool remove(const std::string& accountId, const std::string& grantId) override;

private:
    Db& _db;
};

} // namespace tesra::server::store
