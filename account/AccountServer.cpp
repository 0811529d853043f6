// The account store's requests to the game server: resolve, sync, conflict,
// viewdoc, unlink, and the external data grants with their delete request.

#include <cmath>

#include "account/AccountManager.h"
#include "core/Log.h"
#include "core/PercentEncoding.h"
#include "engine/time/Clock.h"

namespace Pellix {

namespace {

// Seconds since the clock's epoch, rounded down to a whole number. The one use is the marker of an
// applied grant, where the test is only whether the marker is null.
std::int64_t nowSeconds() { return static_cast<std::int64_t>(std::floor(engine::Clock::current().wallClock())); }

// The fields an account answer may carry, checked for their types.
struct ReplyFields {
    std::string result;
    // Empty when the field is missing or null; callers treat that like a conflict of 0.
    std::optional<int> conflict;
    std::optional<std::string> deviceid;
};

// Reads "result" (string), "conflict" (integer) and "deviceid" (string);
// nullopt, with a log line, when one is there with another type.
std::optional<ReplyFields> readFields(std::string_view op, const Dict& d) {
    // Missing and null fields are skipped, so result stays an empty string and the optionals stay
    // empty. It is the callers who decide which fields an operation needs.
    ReplyFields f;
    auto bad = [&](const char* field, const char* want) {
        Log::Warning("AccountManager: the server's answer to " + std::string(op) + " has a \"" + field +
                     "\" that is a " + d[field].typeName() + ", not " + want + "; the answer is ignored");
        return std::nullopt;
    };
    if (const Value& r = d["result"]; !r.isNull()) {
        if (!r.isString()) return bad("result", "a string");
        f.result = r.asString();
    }
    if (const Value& c = d["conflict"]; !c.isNull()) {
        if (!c.isNumber()) return bad("conflict", "an integer");
        // Checked as a double before the cast, because casting an out-of-range double to int is
        // undefined. 1.5 fails the floor test, 3000000000 fails the range test, and NaN fails
        // because it never equals itself.
        const double v = Convert::ChangeType<double>(c);
        if (v != std::floor(v) || std::abs(v) > 2147483647.0) return bad("conflict", "an integer");
        f.conflict = static_cast<int>(v);
    }
    if (const Value& id = d["deviceid"]; !id.isNull()) {
        if (!id.isString()) return bad("deviceid", "a string");
        f.deviceid = id.asString();
    }
    return f;
}

// A document the server hands over as an account: it must carry the
// account's identifier.
bool isAccountDocument(std::string_view op, const Dict& d) {
    const Value& aid = d["_aid"];
    if (aid.isString() && !aid.asString().empty()) return true;
    Log::Warning("AccountManager: the server's answer to " + std::string(op) +
                 " is not an account document (no account id); the local account is kept");
    return false;
}

} // namespace

void AccountManager::SetServer(ServerSetup setup) {
    // Trailing slashes are cut because every URL is built by appending a path that starts with
    // one. _endpoint is copied after the loop so that it gets the trimmed form.
    _server = std::move(setup);
    while (!_server.endpoint.empty() && _server.endpoint.back() == '/') _server.endpoint.pop_back();
    _endpoint = _server.endpoint;
}

// ---- plumbing ----

std::string AccountManager::_stdurl(std::string_view op, const std::optional<std::string>& deviceid) const {
    // With an explicit deviceid the query names that device alone, and neither the account id nor
    // the link id is added. Without one it describes this device and its account; an unset account
    // id is sent as an empty accountid.
    std::string url = _endpoint + "/api/clientdata/" + std::string(op) + "?deviceid=";
    if (deviceid) return url + PercentEncoding::encode(*deviceid);
    url += PercentEncoding::encode(_server.deviceId);
    url += "&accountid=" + PercentEncoding::encode(AccountID().value_or(""));
    if (HasLinkID()) url += "&linkid=" + PercentEncoding::encode(*LinkID());
    return url;
}

// Builds on _stdurl and swaps its path prefix, keeping the operation and query: with isServer,
// /api/clientdata/viewdoc?... becomes /admin/serverdata/viewdoc?... The prefix cut here must stay
// identical to the one _stdurl writes, or substr cuts in the wrong place.
std::string AccountManager::_dbgurl(bool isServer, std::string_view op, const std::optional<std::string>& deviceid) const {
    std::string url = _stdurl(op, deviceid);
    const std::string from = _endpoint + "/api/clientdata/";
    return _endpoint + "/admin/" + (isServer ? "server" : "client") + "data/" + url.substr(from.size());
}

Document AccountManager::getClientInfo() const {
    Document info;
    std::string platform = _server.platform;
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (char& c : platform) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Runs after lowercasing, so WindowsPlayer becomes windows. The size test keeps a platform
    // that is just "player" from ending up empty.
    if (platform.size() > 6 && platform.ends_with("player")) platform.resize(platform.size() - 6);
    info.set("platform", platform);
    info.set("client_version", _server.clientVersion);
    info.set("android_id", _server.androidId ? Value(*_server.androidId) : Value());
    info.set("advertising_id", _server.advertisingId ? Value(*_server.advertisingId) : Value());
    return info;
}

// Without a configured put function, done runs before this method returns. Callers therefore have
// to set their in-progress state before calling, not after.
void AccountManager::_put(const std::string& url, const Document& body, std::function<void(const ServerReply&)> done) {
    if (!_server.put) {
        ServerReply none;
        none.error = "no game server is configured";
        done(none);
        return;
    }
    // The handlers passed in capture this. The weak pointer lets a reply that arrives after _alive
    // has gone be dropped without touching the manager; the caller's completion callback is then
    // not called either.
    std::weak_ptr<int> alive = _alive;
    _server.put(url, body, [alive, done = std::move(done)](const ServerReply& reply) {
        if (alive.lock()) done(reply);
    });
}

// Turns a failed request, an oversized body and a body that is not a JSON object into the same
// nullopt, so handlers have one failure case. The size is tested before decoding, which keeps an
// oversized body from being parsed at all.
std::optional<Dict> AccountManager::_parseReply(std::string_view op, const ServerReply& reply) const {
    if (reply.failed) {
        Log::Debug("AccountManager: " + std::string(op) + " failed: " + reply.error);
        return std::nullopt;
    }
    if (reply.body.size() > MAX_REPLY_BYTES) {
        Log::Warning("AccountManager: the server's answer to " + std::string(op) + " is " +
                     std::to_string(reply.body.size()) + " bytes, more than the " + std::to_string(MAX_REPLY_BYTES) +
                     " an account answer may have; it is ignored");
        return std::nullopt;
    }
    Value decoded = Convert::jsonDecode(reply.body);
    if (!decoded.isDocument()) {
        Log::Warning("AccountManager: the server's answer to " + std::string(op) +
                     " is not a JSON object; it is ignored (HTTP " + std::to_string(reply.status) + ", " +
                     std::to_string(reply.body.size()) + " bytes)");
        return std::nullopt;
    }
    return Dict(std::move(decoded.asDocument()));
}

// ---- resolve ----

void AccountManager::AbandonResolve() {
    // Clears the stored callback before announcing the end, so code run by _onAccountResolved can
    // start a new resolve. The request already sent is not cancelled here.
    if (!_resolveInProgress) return;
    _resolveInProgress = ResolveCallback();
    _onAccountResolved();
}

void AccountManager::ResolveAccount(ResolveCallback completionCallback) {
    // The stored callback doubles as the in-progress mark. A different callback is turned away
    // with nullptr while one is stored, but the same callback passes and sends the request again;
    // OverwriteAccount relies on this to restart a resolve.
    if (_resolveInProgress && !(completionCallback == _resolveInProgress)) {
        if (completionCallback) completionCallback(nullptr);
        return;
    }
    _resolveInProgress = completionCallback;
    Log::Debug("AccountManager.ResolveAccount");
    _put(_stdurl("resolve", std::nullopt), Document(), [this, completionCallback](const ServerReply& reply) {
        std::optional<Dict> answer = _parseReply("resolve", reply);
        // A missing "result" reads as an empty string, which is not "OK", so such an answer also
        // has to carry a conflict code and a device to be accepted.
        std::optional<ReplyFields> fields = answer ? readFields("resolve", *answer) : std::nullopt;
        // Anything but "OK" must name the conflict and the device that holds
        // the current copy: that device's copy is what the game fetches next.
        if (fields && fields->result != "OK" && (fields->conflict.value_or(0) == 0 || !fields->deviceid)) {
            Log::Warning("AccountManager: the server's answer to resolve is \"" + fields->result + "\" without " +
                         (fields->conflict.value_or(0) == 0 ? "a conflict code" : "the device that holds the other copy") +
                         "; the answer is ignored");
            fields.reset();
        }
        if (!fields) {
            _resolveInProgress = ResolveCallback();
            _onAccountResolved();
            if (completionCallback) completionCallback(nullptr);
            return;
        }
        // On a conflict the stored callback stays in place, so other callers are still turned away
        // until the conflict is settled or the resolve abandoned. Only "OK" ends the resolve here.
        _isResolved = fields->result == "OK";
        if (_isResolved) {
            _resolveInProgress = ResolveCallback();
            _onAccountResolved();
        }
        // The pointer refers to a local of this handler and is valid only during the call; a
        // callback that needs the answer later must copy it.
        if (completionCallback) completionCallback(&*answer);
    });
}

// ---- sync ----

void AccountManager::SendUnsynced(SyncCallback completionCallback, bool resetAccount) {
    SyncCallback cb = completionCallback ? completionCallback : SyncCallback([](const Dict*) {});
    if (!_isResolved) {
        Log::Debug("Attempting to send unsynced data before completing ResolveAccount");
        cb(nullptr);
        return;
    }
    if (_unsynced.empty() && _inProgress.isEmpty()) {
        cb(nullptr);
        return;
    }
    // One sync runs at a time. Later callers wait in _syncRequests, and _finishSync serves them
    // together with one further sync.
    if (_syncInProgress) {
        _syncRequests.push_back(cb);
        return;
    }
    // _inProgress may still hold keys from a sync that failed. Current values are written over
    // them: if gold was sent as 5, failed, and changed to 7, then 7 goes out. _unsynced is cleared
    // only after the keys are recorded and saved, so no key is missing from both.
    for (const std::string& key : _unsynced) _inProgress.set(key, GetValue(key));
    _saveInProgress();
    _clearUnsynced();

    Document body;
    body.set("doc", _inProgress.doc());
    body.set("op", resetAccount ? "replace" : "update");
    if (_inProgress.doc().contains("_aid")) body.set("client_info", getClientInfo());
    // Must be set before _put, which may call _finishSync before returning. Set afterwards, the
    // flag would stay true and every later sync would queue without being sent.
    _syncInProgress = true;
    _put(_stdurl("syncdoc", std::nullopt), body, [this, cb](const ServerReply& reply) { _finishSync(reply, cb); });
}

void AccountManager::_finishSync(const ServerReply& reply, const SyncCallback& cb) {
    // Reset before cb runs, so that the callback can itself start a new sync.
    _syncInProgress = false;
    std::optional<Dict> answer = _parseReply("syncdoc", reply);
    std::optional<ReplyFields> fields = answer ? readFields("syncdoc", *answer) : std::nullopt;
    if (fields && fields->result == "conflict" && !fields->deviceid) {
        Log::Warning("AccountManager: the server reported a conflict on sync without the device that holds "
                     "the other copy; the answer is ignored");
        fields.reset();
    }
    Dict result;
    if (!fields) {
        // Kept in the in-progress record: sent again with the next sync.
        result.set("result", "network-error");
    } else if (fields->result == "conflict") {
        // The server took nothing: the keys go again once the conflict is settled.
        result = std::move(*answer);
    } else {
        // While a sync runs SendUnsynced adds nothing to _inProgress, so this drops what was sent
        // and leaves keys that are waiting in _unsynced for the next sync.
        _clearInProgress();
        result = std::move(*answer);
    }
    cb(&result);
    // If cb has already started another sync, the waiting callers stay queued until that one
    // finishes. Otherwise the queue is swapped out first, since SendUnsynced may finish at once
    // and come back here. All waiting callers share one result, which is nullptr if nothing is
    // left to send.
    if (!_syncRequests.empty() && !_syncInProgress) {
        std::vector<SyncCallback> waiting;
        waiting.swap(_syncRequests);
        SendUnsynced(SyncCallback([waiting](const Dict* r) {
                         for (const SyncCallback& w : waiting) w(r);
                     }),
                     false);
    }
}

// ---- conflicts and other devices' copies ----

void AccountManager::ResolveConflict(const std::string& deviceID, int conflict, int choice,
                                     BoolCallback completionCallback) {
    // Choice 1 takes the copy held by deviceID, and choice 0 sends the local document as the one
    // to keep. Other values throw before anything is sent.
    if (choice != 0 && choice != 1) throw InvalidOperationError("Unknown resolve choice: " + std::to_string(choice));
    Document body;
    body.set("conflict", conflict);
    body.set("choice", choice);
    body.set("nested", true);
    if (choice == 1) {
        body.set("deviceid", deviceID);
    } else {
        body.set("doc", _doc());
        body.set("client_info", getClientInfo());
    }
    _put(_stdurl("conflict", std::nullopt), body, [this, choice, completionCallback](const ServerReply& reply) {
        std::optional<Dict> answer = _parseReply("conflict", reply);
        bool success = false;
        // For choice 1 the answer is the account document itself, so it is checked for an account
        // id rather than for a result. On failure the local account and its pending keys stay as
        // they were.
        if (answer && choice == 1) {
            success = isAccountDocument("conflict", *answer);
            if (success) OverwriteAccount(*answer);
        } else if (answer) {
            std::optional<ReplyFields> fields = readFields("conflict", *answer);
            success = fields && fields->result == "OK";
            if (success) {
                // The server has just accepted the whole local document, so the separately
                // recorded changes need no further sending.
                _clearInProgress();
                _clearUnsynced();
                _markResolved();
            }
        }
        if (completionCallback) completionCallback(success);
    });
}

void AccountManager::GetAccountDoc(const std::string& deviceID, DocCallback completionCallback) {
    Document body;
    body.set("nested", true);
    // Only hands the other device's copy to the callback; the local account is not changed. The
    // pointer is null on failure and otherwise valid only during the call.
    _put(_stdurl("viewdoc", deviceID), body, [this, completionCallback](const ServerReply& reply) {
        std::optional<Dict> doc = _parseReply("viewdoc", reply);
        if (doc && !isAccountDocument("viewdoc", *doc)) doc.reset();
        if (completionCallback) completionCallback(doc ? &*doc : nullptr);
    });
}

void AccountManager::UnlinkAccount(BoolCallback completionCallback) {
    // Cleared locally before the request goes out, and not restored if the server answers anything
    // but OK. The callback's false thus tells about the server's side only.
    SetValue("_lid", nullptr, nullptr);
    _put(_stdurl("unlink", std::nullopt), Document(), [this, completionCallback](const ServerReply& reply) {
        std::optional<Dict> answer = _parseReply("unlink", reply);
        std::optional<ReplyFields> fields = answer ? readFields("unlink", *answer) : std::nullopt;
        if (completionCallback) completionCallback(fields && fields->result == "OK");
    });
}

void AccountManager::OverwriteAccount(const Dict& newAccount) {
    // Read before the account is replaced, because the comparison below needs the old link id.
    const std::optional<std::string> before = LinkID();
    _account.emplace(newAccount.doc());
    _reported.clear();
    // Pending changes belong to the replaced document; sent later, they would write old values
    // over the new account.
    _clearInProgress();
    _clearUnsynced();
    _saveAccount();
    _onAccountReset(AccountContext(CONTEXT_OVERWRITE()));
    const std::optional<std::string> now = LinkID();
    // A new, non-empty link id needs a fresh resolve: going from A to B starts one, while keeping
    // A or losing the link marks the account resolved. Until that resolve succeeds, _isResolved
    // being false makes SendUnsynced refuse to send.
    if (now && !now->empty() && now != before) {
        _isResolved = false;
        ResolveAccount(_resolveInProgress);
    } else {
        _markResolved();
    }
}

// ---- external data ----

void AccountManager::_onExternalData(const std::string& path, const std::string& uid, const std::string& intent,
                                     const Document* data) {
    const std::string aid = AccountID().value_or("");
    // An update addressed to another account id is dropped, so its grants are not added to the
    // account now loaded.
    if (uid != aid) {
        Log::Warning("Got feed update, but AccountID=" + aid + " no longer matches: " + path + "-" + uid + ":" + intent);
        return;
    }
    const Value* grants = data ? data->find("extdata") : nullptr;
    if (!grants || grants->isNull()) return;
    Log::Debug("Got feed update: " + path + "-" + uid + ":" + intent);
    if (!grants->isDocument()) {
        Log::Warning("AccountManager: the external data of the feed is a " + std::string(grants->typeName()) +
                     ", not a document; ignored");
        return;
    }
    // The loop works on a copy, so it does not depend on the caller's document while event
    // listeners run.
    const Document copy = grants->asDocument();
    for (const auto& [grantId, grant] : copy) {
        const std::string marker = "extdata.awarded." + grantId;
        // The marker records that a grant was applied. While it is set, a grant that shows up
        // again skips the increments and only has its delete request sent again.
        if (GetValue(marker).isNull()) {
            const Value* meta = grant.isDocument() ? grant.asDocument().find("meta") : nullptr;
            const Value* doc = grant.isDocument() ? grant.asDocument().find("doc") : nullptr;
            const Value* src = meta && meta->isDocument() ? meta->asDocument().find("source") : nullptr;
            // A malformed grant changes no balance, gets no marker and is not deleted on the
            // server, so it is checked afresh if the feed brings it again.
            if (!doc || !doc->isDocument() || !src || !src->isString()) {
                Log::Warning("AccountManager: external grant " + grantId + " is not {meta: {source}, doc: {...}}; ignored");
                continue;
            }
            const std::string source = "extdata." + src->asString();
            FlatDocument flat = Convert::flatten(doc->asDocument());
            // Every amount is checked before the first one is added, so a grant with one bad value
            // is refused whole instead of being applied in part.
            bool numeric = true;
            for (const auto& [key, amount] : flat) numeric = numeric && amount.isNumber();
            if (!numeric) {
                Log::Warning("AccountManager: external grant " + grantId + " holds a value that is not a number; ignored");
                continue;
            }
            // Fired before the increments, so listeners still see the account as it was before the
            // grant.
            externalDataEvent.fire(ExternalDataEvent{flat, source, meta->asDocument()});
            for (const auto& [key, amount] : flat)
                IncrementValue(key, Convert::ChangeType<double>(amount), 0, source);
            SetValue(marker, nowSeconds(), source);
        }
        Document body;
        body.set("guid", grantId);
        _put(_endpoint + "/api/serverdata/delextdata?accountid=" + PercentEncoding::encode(aid), body,
             [this, marker](const ServerReply&) { SetValue(marker, nullptr, nullptr); });
    }
}

} // namespace Pellix
