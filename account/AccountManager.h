#pragma once
// Pellix::AccountManager — the player's account: one document addressed by
// dotted paths ("funds.gold"), stored in the data folder after every change.
//
//   account.Init(defaults, false);                 // load "Account", or create one
//   int gold = account.GetValue<int>("funds.gold", 0);
//   account.SetValue("funds.gold", 215, "FBLinkReward");
//   account.IncrementValue("funds.gold", -25, 0, "hint");   // stores the double 190.0
//   AccountWatcher w = account.watch<int>("funds.gold", Callback<const AccountModification<int>&>(this, &Hud::onGold));
//   w.stop();
//
// Every change is recorded in the unsynced list (the dotted keys changed since
// the last send to the server, in order of first change): a created parent
// document, the written key, every descendant of a replaced or deleted
// document, and "_lut", the last update time. After each change the store
// rewrites "Unsynced" and then "Account" (compact JSON, each replaced
// atomically by engine::AtomicFile), in that order, so that a crash between the two can
// leave an extra key in the list (sent again, harmless) but never a stored
// change that the list forgot. A file whose bytes would not change is not
// rewritten. A write after a quiet spell keeps the version it replaces open
// until a background thread lets it go (ReplacedFileCloser), so the frame
// does not pay for freeing it.
//
// A stored file that exists but cannot be read — not JSON, not UTF-8, nested
// deeper than the reader takes, or of the wrong shape (an "Account" or
// "InProgress" that is not a document, an "Unsynced" that is not a list of
// strings) — is moved aside as "<name>.unreadable-<unix time>" with a
// warning, and the store starts that file over (a new account for
// "Account"), so a damaged file never silently costs the player's progress.
//
// Values of the wrong type never lock the player out. The stored document
// is kept as it is on disk; a typed read (GetValue<T>, a typed watcher) of a
// value that does not convert gives the reader's default, with one warning
// naming the key; a number too large for a double (1e400) reads as null. A
// write through a parent that holds a scalar or an array (SetValue
// ("progression.level", 3) where "progression" is "abc") replaces that parent
// by a document, with a warning: the game's write wins over a value it could
// not read. (The store's own step _setValue still raises TypeError there.)
//
// Watches are per exact key: a watcher of "funds" hears nothing when
// "funds.gold" changes. Watchers are called synchronously inside SetValue and
// once per watched key after the document was loaded, created or replaced.
//
// Writes are accepted before the server has confirmed the account ("resolved");
// before the first resolution of the run has ended they log a warning. Once
// one has ended without the server (offline), writes are the normal case:
// they wait in the unsynced list for the next sync.
//
// The server operations (AccountServer.cpp) PUT JSON to the game server's
// "/api/clientdata/<op>" endpoints through the transport the application
// installs (SetServer). Every answer is checked before it is used: an answer
// that is not a JSON object, holds a field of the wrong type, names a
// conflict without the device holding the other copy, is larger than
// MAX_REPLY_BYTES, or hands over a document that is no account, is logged
// with what was wrong and treated as a failed request, so a bad answer never
// changes the local account.
//
// Main thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "account/AccountContext.h"
#include "account/AccountModification.h"
#include "account/AccountWatcher.h"
#include "core/Callback.h"
#include "core/Dict.h"
#include "core/Errors.h"
#include "core/EventBus.h"
#include "core/UniqueString.h"
#include "core/Value.h"

namespace Pellix {

class AccountManager {
public:
    using DefaultAccountGenerator = std::function<std::vector<std::pair<std::string, Value>>()>;
    using ResolveCallback = Callback<const Dict*>;  // the resolve answer, or null
    using SyncCallback = Callback<const Dict*>;     // the sync answer, or null
    using BoolCallback = std::function<void(bool)>;
    using DocCallback = std::function<void(const Dict*)>;

    // What came back from one PUT: `failed` for no answer, a time-out or an
    // HTTP error status.
    struct ServerReply {
        bool failed = true;
        long status = 0;
        std::string body;
        std::string error;
    };
    // Sends a PUT with a JSON body to `url` and calls `done` once, on the
    // main thread, with the outcome.
    using ServerPut = std::function<void(const std::string& url, const Document& body,
                                         std::function<void(const ServerReply&)> done)>;
    // The game server's address, this device, what the first sync tells the
    // server about the client, the transport, and the way to (re)open the
    // external data feed of an account ID (empty: no feeds yet).
    struct ServerSetup {
        std::string endpoint;
        std::string deviceId;
        std::string platform = "linux";
        int clientVersion = 0;
        std::optional<std::string> androidId;
        std::optional<std::string> advertisingId;
        ServerPut put;
        std::function<void(const std::string& accountId)> openExtDataFeed;
    };
    // An account answer is a few kilobytes; anything beyond this is refused.
    static constexpr std::size_t MAX_REPLY_BYTES = 4u << 20;

    static constexpr const char* ACCOUNT_FILENAME = "Account";
    static constexpr const char* UNSYNCED_FILENAME = "Unsynced";
    static constexpr const char* IN_PROGRESS_FILENAME = "InProgress";
    static constexpr const char* LINK_ID_FILENAME = "LinkID";
    static constexpr const char* KEY_LASTUPDATE = "_lut";
    // Prefix of the name an unreadable "Account" file is moved to before a
    // new account replaces it (followed by the Unix time).
    static constexpr const char* UNREADABLE_SUFFIX = ".unreadable-";

    // The three context tokens, one each for the whole process.
    static const UniqueString& CONTEXT_CREATE();
    static const UniqueString& CONTEXT_LOAD();
    static const UniqueString& CONTEXT_OVERWRITE();

    AccountManager() = default;
    AccountManager(const AccountManager&) = delete;
    AccountManager& operator=(const AccountManager&) = delete;

    // Loads the stored document, or creates one from the generator's values
    // (in order) with new identifiers. resetAccount discards the stored
    // document, unsynced list and in-progress record and marks the new
    // account resolved. Called once at start-up.
    void Init(const DefaultAccountGenerator& defaultAccountGenerator, bool resetAccount);

    // Dotted-path read (an exact key first). Null when absent. The reference
    // stays valid until the document changes. InvalidOperationError before Init.
    const Value& GetValue(std::string_view key) const;
    // The value converted to T (Convert::ChangeType); defaultValue when
    // absent, null, or not convertible (the last with one warning per key).
    template <class T>
    T GetValue(std::string_view key, T defaultValue) const {
        const Value& v = GetValue(key);
        if (v.isNull()) {
            _checkPath(key);
            return defaultValue;
        }
        try {
            return Convert::ChangeType<T>(v);
        } catch (const Error& e) {
            _reportUnreadable(key, v, e.what());
            return defaultValue;
        }
    }
    std::string GetValue(std::string_view key, const char* defaultValue) const {
        return GetValue<std::string>(key, std::string(defaultValue));
    }

    // Writes `value` at the dotted path, or deletes it when value is null.
    // A scalar or an array on the path is replaced by a document (with a
    // warning). Notifies the watchers of exactly `key`, then saves (except
    // with CONTEXT_CREATE, which does neither).
    void SetValue(std::string_view key, Value value, const AccountContext& context);

    // One change of a batch: the key, the value (null deletes) and the cause
    // its watchers and records hear.
    struct Change {
        std::string key;
        Value value;
        AccountContext context;
    };
    // Several writes as one: each change is applied as SetValue would, in
    // order; then the watchers of each changed key are told (in order); then
    // the files are saved once. A crash or a failed write leaves all of the
    // changes on disk or none of them.
    void SetValues(std::vector<Change> changes);
    // GetValue<double>(key, defValue) + delta, stored as a double; returns it.
    double IncrementValue(std::string_view key, double delta, double defValue, const AccountContext& context);

    template <class T>
    AccountWatcher watch(const std::string& key, Callback<const AccountModification<T>&> cb) {
        EventBus<AccountModificationRaw>& bus = _busFor(key);
        EventBus<AccountModificationRaw>::Cb wrapper([key, cb](const AccountModificationRaw& raw) {
            cb(AccountModification<T>(key, raw.value, raw.prev, raw.context));
        });
        bus.on(wrapper);
        return AccountWatcher{this, key, wrapper};
    }
    void unwatch(const AccountWatcher& watcher);

    // "_aid" and "_pid"; nullopt before creation, and when not a string
    // (with a warning).
    std::optional<std::string> AccountID() const;
    std::optional<std::string> PublicID() const;
    // "_lid" read as a string; nullopt when absent.
    std::optional<std::string> LinkID() const;
    // Stores the link ID ("" or nullopt deletes it); a non-empty one makes the
    // account unresolved again.
    void LinkID(const std::optional<std::string>& value);
    bool HasLinkID() const;

    bool IsLoaded() const { return _account.has_value(); }
    bool IsResolved() const { return _isResolved; }
    bool ResolveInProgress() const { return static_cast<bool>(_resolveInProgress); }

    // Does nothing.
    void LoadAccount(std::string_view accountid) { (void)accountid; }

    // ---- server operations ----
    void SetServer(ServerSetup setup);
    const std::string& DeviceID() const { return _server.deviceId; }
    // Asks the server which copy is current; see the class comment. The
    // callback gets the answer, or null on failure or when another
    // resolution (with a different callback) is under way.
    void ResolveAccount(ResolveCallback completionCallback);
    // Sends the unsynced keys (through the in-progress record). The callback
    // (may be empty) gets the answer, {"result": "network-error"} on
    // failure, or null when nothing was sent.
    void SendUnsynced(SyncCallback completionCallback, bool resetAccount);
    // choice 0 keeps this device's copy, 1 takes the copy of `deviceID`.
    void ResolveConflict(const std::string& deviceID, int conflict, int choice, BoolCallback completionCallback);
    // The document the server holds from `deviceID`, or null.
    void GetAccountDoc(const std::string& deviceID, DocCallback completionCallback);
    void UnlinkAccount(BoolCallback completionCallback);
    // Replaces the document by a server copy.
    void OverwriteAccount(const Dict& newAccount);
    // Ends a resolution that cannot finish (its follow-up request failed):
    // the resolved event fires unresolved, so waiting screens go on and the
    // next trigger resolves again. Nothing happens when none is under way.
    void AbandonResolve();
    void DebugSend(const Document&, const SyncCallback&, bool) {}
    Document getClientInfo() const;
    std::string _stdurl(std::string_view op, const std::optional<std::string>& deviceid) const;
    std::string _dbgurl(bool isServer, std::string_view op, const std::optional<std::string>& deviceid) const;
    // One update of the feed "sdata.extdata": grants the server gives to the
    // account, each applied once (see AccountServer.cpp).
    void _onExternalData(const std::string& path, const std::string& uid, const std::string& intent,
                         const Document* data);
    // A resolution has ended at least once in this run (with or without the
    // server).
    bool ResolveEnded() const { return _resolveEnded; }
    bool SyncInProgress() const { return _syncInProgress; }

    // Fired after the document was created, loaded or replaced.
    EventBus<AccountManager*> accountResetEvent;
    // Fired whenever resolution ends (also when it failed).
    EventBus<AccountManager*> accountResolvedEvent;
    // Fired before a server grant is applied.
    EventBus<ExternalDataEvent> externalDataEvent;

    // ---- The store's own steps (used by the server operations too). ----

    // Writes or deletes `key` below `tree` (whose own path is parentKey) and
    // records every changed path in the unsynced list. Returns the previous
    // value (null for a deletion).
    Value _setValue(Document& tree, std::string parentKey, std::string_view key, Value value);
    void _addToUnsynced(std::string_view key);
    // Optionally stamps "_lut", then saves "Unsynced" and "Account".
    void _onValueModified(bool setLastUpdateTime);
    // Tells every watcher with a value the current value, then fires
    // accountResetEvent.
    void _onAccountReset(const AccountContext& context);
    void _onAccountResolved();
    void _saveAccount();
    void _saveUnsynced();
    void _saveInProgress();
    void _clearUnsynced();
    void _clearInProgress();
    void _markResolved();
    // The decoded file (a Document, an Array of strings), or null when it is
    // missing, blank or not valid JSON.
    static Value _loadJsonFromLocalStorage(std::string_view filename);

    // The state the server operations work on.
    const std::vector<std::string>& Unsynced() const { return _unsynced; }
    Dict& InProgress() { return _inProgress; }
    Dict& Account();

    // The server base URL; the application object sets it.
    std::string _endpoint;
    ResolveCallback _resolveInProgress;
    bool _isResolved = false;
    bool _syncInProgress = false;
    std::vector<SyncCallback> _syncRequests;

private:
    // Sends a PUT through the transport; `done` runs only while this store
    // lives. Without a transport the request fails at once.
    void _put(const std::string& url, const Document& body, std::function<void(const ServerReply&)> done);
    // The answer as a document, or nullopt (logged) when it failed or is not
    // an acceptable JSON object.
    std::optional<Dict> _parseReply(std::string_view op, const ServerReply& reply) const;
    void _finishSync(const ServerReply& reply, const SyncCallback& cb);

    ServerSetup _server;
    bool _resolveEnded = false;
    std::shared_ptr<int> _alive = std::make_shared<int>(0);

    EventBus<AccountModificationRaw>& _busFor(const std::string& key);
    EventBus<AccountModificationRaw>* _findBus(std::string_view key);
    Document& _doc();
    const Document& _doc() const;
    // Moves a stored file that exists but cannot be read out of the way;
    // returns its new name.
    static std::string _setAsideUnreadable(const char* file);
    // The stored file decoded: nullopt when missing (or blank, with
    // blankIsAbsent); a null value when it is there but unreadable (blank,
    // not UTF-8, not JSON, nested too deep).
    static std::optional<Value> _readStored(const char* file, bool blankIsAbsent);
    void _reportUnreadable(std::string_view key, const Value& v, std::string_view why) const;
    // Warns (once) when a read of `key` found nothing because a parent on
    // its path is not a document.
    void _checkPath(std::string_view key) const;
    std::optional<std::string> _idValue(const char* key) const;
    // Writes one change (SetValue without the watchers and the save);
    // returns the previous value.
    Value _apply(std::string_view key, Value value, const AccountContext& context);
    // Writes `bytes` to `file` unless `last` says the file already holds them.
    void _saveIfChanged(const char* file, std::string& bytes, std::string& last);
    const std::string& _pathOf(const char* file);

    std::optional<Dict> _account;
    // Keys whose unreadable value was already reported.
    mutable std::vector<std::string> _reported;
    // Public writes replace a scalar parent on their path by a document.
    bool _repairPaths = false;
    Dict _inProgress;
    std::vector<std::string> _unsynced;
    // One bus per watched key, in the order the keys were first watched.
    std::vector<std::pair<std::string, std::unique_ptr<EventBus<AccountModificationRaw>>>> _observers;

    // The bytes last written to each file (empty: unknown, write next time),
    // and the buffers the next encoding is built in.
    std::string _savedAccount, _savedUnsynced, _accountBuf, _unsyncedBuf;
    std::vector<std::pair<const char*, std::string>> _paths;
    // Whether the saves under way keep the replaced versions open (decided
    // once for the two files of a change); unset: each save decides.
    std::optional<bool> _holdReplaced;
};

} // namespace Pellix
