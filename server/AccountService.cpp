#include "server/AccountService.h"

#include "server/Http.h"
#include "server/Ids.h"
#include "server/JsonDoc.h"

namespace tesra::server {

using store::AccountRow;
using store::AccountTx;
using store::DeviceCopy;
using nlohmann::json;

namespace {

// The account row (created, empty, when new) and the device's row on it
// (created when new: current only while the account has no copy yet).
std::pair<AccountRow, DeviceCopy> ensure(AccountTx& tx, const std::string& accountId, const std::string& deviceId) {
    auto acc = tx.account(accountId);
    if (!acc) {
        acc = AccountRow{accountId, 0, std::nullopt, std::nullopt, 0, 0};
        tx.putAccount(*acc);
    }
    auto dev = tx.device(accountId, deviceId);
    if (!dev) {
        dev = DeviceCopy{accountId, deviceId, 0, std::nullopt, std::nullopt, 0};
        tx.putDevice(*dev);
    }
    return {*acc, *dev};
}

bool isCurrent(const AccountRow& acc, const DeviceCopy& dev) { return dev.baseVersion == acc.version; }

// The account a query's transaction is confined to: its own, unless a link
// id brings in the links and, through them, other accounts.
std::string_view onlyAccount(const AccountQuery& q) { return q.linkId ? std::string_view() : q.accountId; }

// When the query's link id belongs to another account that has a copy, that
// account. A link id new to the server, or whose account has no copy yet,
// becomes this account's.
std::optional<AccountRow> linkedElsewhere(AccountTx& tx, const AccountQuery& q) {
    if (!q.linkId) return std::nullopt;
    const auto owner = tx.linkedAccount(*q.linkId);
    if (owner && *owner != q.accountId) {
        auto other = tx.account(*owner);
        if (other && other->doc) return other;
    }
    if (!owner || *owner != q.accountId) tx.setLink(*q.linkId, q.accountId);
    return std::nullopt;
}

// The device is told of the other account's copy: should it take it (through
// viewdoc), its copy there is the current one.
Verdict offerOtherAccount(AccountTx& tx, const AccountRow& other, const std::string& deviceId) {
    auto dev = tx.device(other.id, deviceId);
    if (!dev) dev = DeviceCopy{other.id, deviceId, 0, std::nullopt, std::nullopt, 0};
    dev->baseVersion = other.version;
    tx.putDevice(*dev);
    return Verdict{kLinkedElsewhere, other.currentDevice};
}

json parseDoc(const std::optional<std::string>& text) {
    if (!text) return json::object();
    json doc = json::parse(*text, nullptr, false);
    return doc.is_object() ? doc : json::object();
}

std::optional<std::string> dumpInfo(const json* clientInfo, const std::optional<std::string>& previous) {
    if (!clientInfo) return previous;
    return clientInfo->dump();
}

} // namespace

bool isLinkId(std::string_view text) { return isSafeToken(text, 128); }

AccountQuery AccountQuery::from(const HttpRequest& request) {
    AccountQuery q;
    q.deviceId = requireDeviceParam(request, "deviceid");
    q.accountId = requireGuidParam(request, "accountid");
    if (auto link = request.param("linkid")) {
        if (!isLinkId(*link)) throw BadRequest("query field \"linkid\" is not a link id");
        q.linkId = std::string(*link);
    }
    return q;
}

json Verdict::toJson() const {
    json out{{"result", conflict == kNoConflict ? "OK" : "conflict"}, {"conflict", conflict}};
    if (deviceId) out["deviceid"] = *deviceId;
    return out;
}

Verdict AccountService::resolve(const AccountQuery& q) {
    Verdict v;
    _store.transact(onlyAccount(q), [&](AccountTx& tx) {
        auto [acc, dev] = ensure(tx, q.accountId, q.deviceId);
        if (auto other = linkedElsewhere(tx, q)) {
            v = offerOtherAccount(tx, *other, q.deviceId);
            return;
        }
        if (isCurrent(acc, dev)) {
            v = Verdict{kNoConflict, acc.currentDevice};
        } else {
            v = Verdict{kStaleCopy, acc.currentDevice};
        }
    });
    return v;
}

Verdict AccountService::sync(const AccountQuery& q, const json& record, bool replace, const json* clientInfo) {
    Verdict v;
    _store.transact(onlyAccount(q), [&](AccountTx& tx) {
        auto [acc, dev] = ensure(tx, q.accountId, q.deviceId);
        std::optional<AccountRow> other = linkedElsewhere(tx, q);
        if (other || !isCurrent(acc, dev)) {
            // Not applied to the current copy; the device's own copy keeps
            // what it sent, for the operator and for viewdoc.
            json own = replace ? json::object() : parseDoc(dev.doc);
            applyFlatChanges(own, record);
            dev.doc = own.dump();
            dev.clientInfo = dumpInfo(clientInfo, dev.clientInfo);
            tx.putDevice(dev);
            v = other ? offerOtherAccount(tx, *other, q.deviceId) : Verdict{kStaleCopy, acc.currentDevice};
            return;
        }
        json doc = replace ? json::object() : parseDoc(acc.doc);
        applyFlatChanges(doc, record);
        std::string text = doc.dump();
        // A change that changes nothing keeps the version, so that the other
        // devices stay current.
        if (!acc.doc || *acc.doc != text || acc.currentDevice != q.deviceId) {
            acc.version += 1;
            acc.currentDevice = q.deviceId;
            acc.doc = text;
            tx.putAccount(acc);
        }
        dev.baseVersion = acc.version;
        dev.doc = std::move(text);
        dev.clientInfo = dumpInfo(clientInfo, dev.clientInfo);
        tx.putDevice(dev);
        v = Verdict{kNoConflict, acc.currentDevice};
    });
    return v;
}

json AccountService::takeCloudCopy(const AccountQuery& q) {
    json out;
    _store.transact(onlyAccount(q), [&](AccountTx& tx) {
        std::optional<AccountRow> acc = linkedElsewhere(tx, q);
        if (!acc) acc = tx.account(q.accountId);
        if (!acc || !acc->doc) throw BadRequest("there is no cloud copy of this account", 409);
        auto dev = tx.device(acc->id, q.deviceId);
        if (!dev) dev = DeviceCopy{acc->id, q.deviceId, 0, std::nullopt, std::nullopt, 0};
        dev->baseVersion = acc->version;
        dev->doc = acc->doc;
        tx.putDevice(*dev);
        out = parseDoc(acc->doc);
    });
    return out;
}

void AccountService::keepDeviceCopy(const AccountQuery& q, const json& doc, const json* clientInfo) {
    if (auto aid = doc.find("_aid"); aid != doc.end() && (!aid->is_string() || *aid != q.accountId))
        throw BadRequest("the document belongs to another account");
    _store.transact(onlyAccount(q), [&](AccountTx& tx) {
        auto [acc, dev] = ensure(tx, q.accountId, q.deviceId);
        const std::string text = doc.dump();
        acc.version += 1;
        acc.currentDevice = q.deviceId;
        acc.doc = text;
        tx.putAccount(acc);
        dev.baseVersion = acc.version;
        dev.doc = text;
        dev.clientInfo = dumpInfo(clientInfo, dev.clientInfo);
        tx.putDevice(dev);
        // Keeping this copy takes the link over as well.
        if (q.linkId) tx.setLink(*q.linkId, q.accountId);
    });
}

std::optional<json> AccountService::deviceCopy(const std::string& deviceId) {
    auto copy = _store.latestCopyOf(deviceId);
    if (!copy) return std::nullopt;
    return parseDoc(copy->doc);
}

void AccountService::unlink(const AccountQuery& q) {
    _store.transact(q.accountId, [&](AccountTx& tx) {
        ensure(tx, q.accountId, q.deviceId);
        tx.removeLinks(q.accountId);
    });
}

} // namespace tesra::server
