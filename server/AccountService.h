#pragma once
// The rules of account copies (see PROTOCOL.md, "Accounts"): which device's
// copy is current, when a device is in conflict, what each request changes.
// Each call is one store transaction.

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "server/store/AccountStore.h"

namespace tesra::server {

struct HttpRequest;

// The query of every account request: who asks, for which account, through
// which link.
struct AccountQuery {
    std::string deviceId;
    std::string accountId;
    std::optional<std::string> linkId;
    // BadRequest unless deviceid is a device id, accountid a compact GUID
    // and a linkid, when present, a link id.
    static AccountQuery from(const HttpRequest& request);
};

// Conflict codes of the answers.
enum ConflictCode : int {
    kNoConflict = 0,
    // Another device changed the account since this device's copy was current.
    kStaleCopy = 1,
    // The link id belongs to another account, which has a cloud copy.
    kLinkedElsewhere = 2,
};

// {"result": "OK", "conflict": 0, "deviceid": current} or
// {"result": "conflict", "conflict": code, "deviceid": the device whose copy is current}.
struct Verdict {
    int conflict = kNoConflict;
    std::optional<std::string> deviceId;
    nlohmann::json toJson() const;
};

class AccountService {
public:
    explicit AccountService(store::AccountStore& store) : _store(store) {}

    Verdict resolve(const AccountQuery& q);
    // `record`: flat record of dotted keys (null deletes); `replace`: the
    // record is the whole document.
    Verdict sync(const AccountQuery& q, const nlohmann::json& record, bool replace, const nlohmann::json* clientInfo);
    // Conflict choice 1: the device takes the cloud copy, which is returned.
    // BadRequest (409) when there is none.
    nlohmann::json takeCloudCopy(const AccountQuery& q);
    // Conflict choice 0: the device's whole document becomes the current copy.
    void keepDeviceCopy(const AccountQuery& q, const nlohmann::json& doc, const nlohmann::json* clientInfo);
    // The copy the device sent or received last; nullopt when none.
    std::optional<nlohmann::json> deviceCopy(const std::string& deviceId);
    void unlink(const AccountQuery& q);

private:
    store::AccountStore& _store;
};

bool isLinkId(std::string_view text);

} // namespace tesra::server
