#pragma once
// Accounts and the copies of their documents: one current copy per account,
// and per device the copy it last sent (or was given). Link ids (a social
// sign-in) point at the one account they belong to.
//
// The rules that decide who is current live in server/AccountService; the
// store offers the rows and a transaction to read and change them together.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesra::server::store {

struct AccountRow {
    std::string id;
    int64_t version = 0;                      // rises with every change of the current copy
    std::optional<std::string> currentDevice;  // whose copy is current (none before the first)
    std::optional<std::string> doc;            // the current copy: nested JSON object
    int64_t createdAt = 0, updatedAt = 0;      // Unix seconds
};

struct DeviceCopy {
    std::string accountId;
    std::string deviceId;
    int64_t baseVersion = 0;                // the account version this copy was current at
    std::optional<std::string> doc;         // nested JSON object; none until the device sent one
    std::optional<std::string> clientInfo;  // JSON object the device described itself with
    int64_t updatedAt = 0;
};

// One transaction's view of the account rows.
class AccountTx {
public:
    virtual ~AccountTx() = default;
    virtual std::optional<AccountRow> account(const std::string& accountId) = 0;
    // Inserts or replaces the row with this id.
    virtual void putAccount(const AccountRow& row) = 0;
    virtual std::optional<DeviceCopy> device(const std::string& accountId, const std::string& deviceId) = 0;
    virtual void putDevice(const DeviceCopy& copy) = 0;
    virtual std::optional<std::string> linkedAccount(const std::string& linkId) = 0;
    virtual void setLink(const std::string& linkId, const std::string& accountId) = 0;
    // Removes every link of the account; returns how many there were.
    virtual int removeLinks(const std::string& accountId) = 0;
};

class AccountStore {
public:
    virtual ~AccountStore() = default;
    // Runs `body` in one write transaction: committed when it returns,
    // rolled back when it throws (the exception goes on). With
    // `onlyAccount`, a body that reads and changes that account's rows only
    // (its account row and devices, its own links' removal), never a link
    // lookup or another account: it then runs beside the transactions of
    // other accounts (Db.h).
    virtual void transact(std::string_view onlyAccount, const std::function<void(AccountTx&)>& body) = 0;
    void transact(const std::function<void(AccountTx&)>& body) { transact({}, body); }

    // The copy the device sent or received last, of whichever account.
    virtual std::optional<DeviceCopy> latestCopyOf(const std::string& deviceId) = 0;
    // For the admin command.
    virtual std::optional<AccountRow> account(const std::string& accountId) = 0;
    virtual std::vector<DeviceCopy> devicesOf(const std::string& accountId) = 0;
    virtual std::vector<std::string> linksOf(const std::string& accountId) = 0;
    // The account a link id belongs to, or nullopt.
    virtual std::optional<std::string> accountOfLink(const std::string& linkId) = 0;
};

} // namespace tesra::server::store
