#include "account/AccountManager.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "account/ReplacedFileCloser.h"
#include "core/Errors.h"
#include "core/JsonWriter.h"
#include "core/LocalStorage.h"
#include "core/Log.h"
#include "core/Utf8.h"
#include "engine/storage/Storage.h"
#include "engine/time/Clock.h"

namespace Pellix {

namespace {

std::int64_t nowUnixSeconds() {
    return static_cast<std::int64_t>(std::floor(engine::Clock::current().wallClock()));
}

// How a value reads in the store's log lines.
std::string describe(const Value& v) {
    switch (v.kind()) {
    case Value::Kind::Null: return "";
    case Value::Kind::Document:
    case Value::Kind::Array: return v.typeName();
    default: return Convert::ChangeType<std::string>(v);
    }
}

std::string_view trim(std::string_view s) {
    const auto ws = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
    while (!s.empty() && ws(s.front())) s.remove_prefix(1);
    while (!s.empty() && ws(s.back())) s.remove_suffix(1);
    return s;
}

// Object or array text that the JSON reader accepts.
bool isValidJson(std::string_view text) {
    text = trim(text);
    if (text.size() < 2) return false;
    const bool object = text.front() == '{' && text.back() == '}';
    const bool array = text.front() == '[' && text.back() == ']';
    if (!object && !array) return false;
    try {
        const nlohmann::json parsed = nlohmann::json::parse(text);
        (void)parsed;
        return true;
    } catch (const std::exception& e) {
        Log::Debug(e.what());
        return false;
    }
}

std::size_t codePoints(std::string_view s) {
    std::size_t n = 0;
    for (const char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

} // namespace

// ---- tokens ----

const UniqueString& AccountManager::CONTEXT_CREATE() {
    static const UniqueString token("CONTEXT_CREATE");
    return token;
}

const UniqueString& AccountManager::CONTEXT_LOAD() {
    static const UniqueString token("CONTEXT_LOAD");
    return token;
}

const UniqueString& AccountManager::CONTEXT_OVERWRITE() {
    static const UniqueString token("CONTEXT_OVERWRITE");
    return token;
}

// ---- loading ----

Value AccountManager::_loadJsonFromLocalStorage(std::string_view filename) {
    std::optional<std::string> text = LocalStorage::GetFileData(filename);
    if (!text || trim(*text).empty() || !isValidJson(*text)) return Value();
    return Convert::jsonDecode(*text);
}

std::optional<Value> AccountManager::_readStored(const char* file, bool blankIsAbsent) {
    std::optional<std::string> bytes = LocalStorage::GetFileBytes(file);
    if (!bytes || (blankIsAbsent && trim(*bytes).empty())) return std::nullopt;
    // Player data is written as UTF-8: bytes that are not (and no
    // byte-order mark says otherwise) are damage, not text to repair.
    std::string_view b = *bytes;
    const bool utf8Bom = b.size() >= 3 && b.substr(0, 3) == "\xEF\xBB\xBF";
    const bool otherBom = !utf8Bom && b.size() >= 2 &&
                          ((b[0] == '\xFF' && b[1] == '\xFE') || (b[0] == '\xFE' && b[1] == '\xFF') ||
                           (b.size() >= 4 && b.substr(0, 4) == std::string_view("\0\0\xFE\xFF", 4)));
    if (!otherBom && !Utf8::isValid(utf8Bom ? b.substr(3) : b)) return Value();
    // Anything the decoder does not take (not JSON, a scalar, nested too
    // deep) comes back as null.
    return Convert::jsonDecode(Utf8::decodeText(b));
}

std::string AccountManager::_setAsideUnreadable(const char* file) {
    namespace fs = std::filesystem;
    const fs::path from = LocalStorage::PathOf(file);
    const std::string base = std::string(file) + UNREADABLE_SUFFIX + std::to_string(nowUnixSeconds());
    std::string name = base;
    for (int n = 2; LocalStorage::FileExists(name); ++n) name = base + "-" + std::to_string(n);
    std::error_code ec;
    fs::rename(from, LocalStorage::PathOf(name), ec);
    // Never start over on top of bytes we could not move: the caller's new
    // file would replace them.
    if (ec) throw std::system_error(ec, "cannot move the unreadable file " + from.string() + " aside");
    return name;
}

namespace {

bool isStringList(const Value& v) {
    if (!v.isArray()) return false;
    for (const JsonNode& e : v.asArray())
        if (!e.is_string()) return false;
    return true;
}

} // namespace

void AccountManager::Init(const DefaultAccountGenerator& defaultAccountGenerator, bool resetAccount) {
    // The server base URL (_endpoint) comes from the application object,
    // which sets it once it exists.
    _savedAccount.clear();
    _savedUnsynced.clear();
    _paths.clear();

    // Unsynced list.
    std::optional<Value> unsynced = _readStored(UNSYNCED_FILENAME, true);
    if (unsynced && !isStringList(*unsynced)) {
        const std::string movedTo = _setAsideUnreadable(UNSYNCED_FILENAME);
        Log::Warning("AccountManager: the stored list of unsynced keys could not be read; it was moved to \"" +
                     movedTo + "\" and the list starts empty");
        unsynced.reset();
    }
    if (unsynced) {
        std::vector<std::string> keys = Convert::fromJsonArray<std::string>(*unsynced);
        _unsynced = resetAccount ? std::vector<std::string>() : std::move(keys);
        if (resetAccount) _saveUnsynced();
    } else {
        _unsynced.clear();
        _saveUnsynced();
    }

    // In-progress record.
    std::optional<Value> inProgress = _readStored(IN_PROGRESS_FILENAME, true);
    if (inProgress && !inProgress->isDocument()) {
        const std::string movedTo = _setAsideUnreadable(IN_PROGRESS_FILENAME);
        Log::Warning("AccountManager: the stored in-progress record could not be read; it was moved to \"" +
                     movedTo + "\" and the record starts empty");
        inProgress.reset();
    }
    if (!inProgress || resetAccount) {
        _inProgress = Dict();
        _saveInProgress();
    } else {
        _inProgress = Dict(std::move(inProgress->asDocument()));
    }

    // A link ID left by an earlier version. Its file is deleted only once the
    // ID is safely in the stored document (below), so a crash in between
    // cannot lose it.
    std::optional<std::string> legacyLinkID;
    bool legacyFileExists = false;
    if (std::optional<std::string> text = LocalStorage::GetFileData(LINK_ID_FILENAME)) {
        legacyFileExists = true;
        if (!resetAccount && codePoints(*text) > 4) legacyLinkID = std::move(*text);
    }
    if (legacyFileExists && !legacyLinkID) LocalStorage::DeleteFile(LINK_ID_FILENAME);

    // The document.
    const AccountContext* context = nullptr;
    std::optional<Value> stored = _readStored(ACCOUNT_FILENAME, false);
    _reported.clear();

    if (!stored || !stored->isDocument() || resetAccount) {
        if (!resetAccount && stored) {
            // The file is there but holds no account we can read. Starting a
            // new account must not destroy it: keep its bytes under a name
            // that says what happened.
            const std::string movedTo = _setAsideUnreadable(ACCOUNT_FILENAME);
            Log::Warning("AccountManager: the stored account could not be read; it was moved to \"" + movedTo +
                         "\" and a new account was started");
        }
        _account.emplace();
        const AccountContext create(CONTEXT_CREATE());
        if (defaultAccountGenerator) {
            for (auto& [key, value] : defaultAccountGenerator()) SetValue(key, std::move(value), create);
        }
        SetValue("_dob", nowUnixSeconds(), create);
        SetValue("_aid", Convert::compactGuid(), create);
        SetValue("_pid", Convert::compactGuid(), create);
        _onValueModified(resetAccount);
        static const AccountContext createContext(CONTEXT_CREATE());
        context = &createContext;
    } else {
        _account.emplace(std::move(stored->asDocument()));
        static const AccountContext loadContext(CONTEXT_LOAD());
        context = &loadContext;
    }

    _onAccountReset(*context);

    if (legacyLinkID) {
        SetValue("_lid", *legacyLinkID, "linkid-upgrade-v2");
        LocalStorage::DeleteFile(LINK_ID_FILENAME);
    }

    if (resetAccount) {
        _resolveInProgress = ResolveCallback();
        _isResolved = true;
        _onAccountResolved();
    }
}

// ---- reads ----

Document& AccountManager::_doc() {
    if (!_account) throw InvalidOperationError("AccountManager isn't loaded yet. Call Init first");
    return _account->doc();
}

const Document& AccountManager::_doc() const {
    if (!_account) throw InvalidOperationError("AccountManager isn't loaded yet. Call Init first");
    return _account->doc();
}

Dict& AccountManager::Account() {
    _doc();
    return *_account;
}

const Value& AccountManager::GetValue(std::string_view key) const { return Dict::getValueRecursive(_doc(), key); }

std::optional<std::string> AccountManager::_idValue(const char* key) const {
    if (!_account) return std::nullopt;
    const Value& v = _doc().get(key);
    if (v.isNull()) return std::nullopt;
    if (!v.isString()) {
        _reportUnreadable(key, v, "an identifier is a string");
        return std::nullopt;
    }
    return v.asString();
}

std::optional<std::string> AccountManager::AccountID() const { return _idValue("_aid"); }

std::optional<std::string> AccountManager::PublicID() const { return _idValue("_pid"); }

void AccountManager::_reportUnreadable(std::string_view key, const Value& v, std::string_view why) const {
    for (const std::string& k : _reported)
        if (k == key) return;
    _reported.emplace_back(key);
    Log::Warning("AccountManager: \"" + std::string(key) + "\" holds a " + v.typeName() +
                 " that cannot be read here (" + std::string(why) + "); the default is used");
}

void AccountManager::_checkPath(std::string_view key) const {
    if (_doc().contains(key)) return;  // an exact key that holds null
    for (std::size_t dot = key.find('.'); dot != std::string_view::npos; dot = key.find('.', dot + 1)) {
        const Value& v = Dict::getValueRecursive(_doc(), key.substr(0, dot));
        if (v.isNull()) return;
        if (!v.isDocument()) {
            _reportUnreadable(key.substr(0, dot), v, "a document was expected above \"" + std::string(key) + "\"");
            return;
        }
    }
}

std::optional<std::string> AccountManager::LinkID() const {
    return GetValue<std::optional<std::string>>("_lid", std::nullopt);
}

void AccountManager::LinkID(const std::optional<std::string>& value) {
    if (value && !value->empty()) SetValue("_lid", *value, nullptr);
    else SetValue("_lid", nullptr, nullptr);
    if (HasLinkID()) _isResolved = false;
}

bool AccountManager::HasLinkID() const {
    std::optional<std::string> id = LinkID();
    return id && !id->empty();
}

// ---- writes ----

namespace {

// Sets a flag for the length of a scope.
struct FlagScope {
    explicit FlagScope(bool& f) : flag(f), before(f) { flag = true; }
    ~FlagScope() { flag = before; }
    bool& flag;
    bool before;
};

} // namespace

Value AccountManager::_apply(std::string_view key, Value value, const AccountContext& context) {
    if (!_isResolved && !_resolveEnded && !context.is(CONTEXT_CREATE()))
        // A link id is the player's social identity: it never goes to a log.
        Log::Warning("AccountManager.SetValue(" + std::string(key) + ", " +
                     (key == "_lid" && !value.isNull() ? std::string("<link id>") : describe(value)) +
                     ") BEFORE ACCOUNT IS RESOLVED");
    FlagScope repair(_repairPaths);
    return _setValue(_doc(), std::string(), key, std::move(value));
}

void AccountManager::SetValue(std::string_view key, Value value, const AccountContext& context) {
    const bool create = context.is(CONTEXT_CREATE());
    EventBus<AccountModificationRaw>* bus = create ? nullptr : _findBus(key);
    Value notified = bus ? value : Value();
    Value prev = _apply(key, std::move(value), context);
    if (create) return;

    if (bus) {
        try {
            bus->fire(AccountModificationRaw{std::string(key), std::move(notified), std::move(prev), context});
        } catch (...) {
            // A watcher's error reaches the writer, but the change it heard
            // about is kept on disk all the same.
            _onValueModified(true);
            throw;
        }
    }
    _onValueModified(true);
}

void AccountManager::SetValues(std::vector<Change> changes) {
    struct Heard {
        EventBus<AccountModificationRaw>* bus;
        AccountModificationRaw change;
    };
    std::vector<Heard> toTell;
    for (Change& c : changes) {
        EventBus<AccountModificationRaw>* bus = _findBus(c.key);
        Value notified = bus ? c.value : Value();
        Value prev = _apply(c.key, std::move(c.value), c.context);
        if (bus) toTell.push_back({bus, {c.key, std::move(notified), std::move(prev), c.context}});
    }
    try {
        for (Heard& h : toTell) h.bus->fire(h.change);
    } catch (...) {
        _onValueModified(true);
        throw;
    }
    _onValueModified(true);
}

double AccountManager::IncrementValue(std::string_view key, double delta, double defValue,
                                      const AccountContext& context) {
    const double sum = GetValue<double>(key, defValue) + delta;
    SetValue(key, sum, context);
    return sum;
}

void AccountManager::_addToUnsynced(std::string_view key) {
    for (const std::string& k : _unsynced)
        if (k == key) return;
    _unsynced.emplace_back(key);
}

Value AccountManager::_setValue(Document& tree, std::string parentKey, std::string_view key, Value value) {
    if (!parentKey.empty()) parentKey.push_back('.');

    if (const std::size_t dot = key.find('.'); dot != std::string_view::npos) {
        const std::string_view first = key.substr(0, dot);
        std::string path = parentKey;
        path.append(first);
        Value* sub = tree.find(first);
        if (!sub) {
            // Deleting below a parent that does not exist changes nothing:
            // creating the parent would leave an empty document behind.
            if (value.isNull()) return Value();
            _addToUnsynced(path);
            sub = &tree.set(first, Document());
        }
        if (!sub->isDocument()) {
            const std::string what = "\"" + parentKey + std::string(key) + "\": \"" + path + "\" holds a " +
                                     sub->typeName() + ", not a document";
            if (!_repairPaths) throw TypeError("AccountManager: cannot write " + what + ".");
            if (value.isNull()) return Value();  // nothing below it to delete
            Log::Warning("AccountManager: writing " + what + "; it is replaced by a document");
            _addToUnsynced(path);
            *sub = Document();
        }
        Value prev = _setValue(sub->asDocument(), path, key.substr(dot + 1), std::move(value));
        // An empty nested document is never kept, at any depth: deleting the
        // last key below it deletes it too.
        if (Value* now = tree.find(first); now && now->isDocument() && now->asDocument().empty()) {
            _addToUnsynced(path);
            tree.erase(first);
        }
        return prev;
    }

    std::string full = std::move(parentKey);
    full.append(key);
    Value prev;

    // Deletes every key of a nested document one by one, so each removed
    // descendant path is recorded.
    auto emptyDocument = [&](Document& doc) {
        for (const std::string& k : doc.keys()) _setValue(doc, full, k, Value());
    };

    if (!value.isNull()) {
        if (Value* existing = tree.find(key); existing && !existing->isNull()) {
            const bool clash = (existing->isString() && !value.isString()) ||
                               (existing->isBool() && !value.isBool()) ||
                               (existing->isDocument() && !value.isDocument());
            if (clash)
                Log::Warning(std::string("AccountManager.SetValue type mis-match: existing=") + existing->typeName() +
                             ", new=" + value.typeName());
            if (existing->isDocument()) emptyDocument(existing->asDocument());
            prev = std::move(*existing);
        }
        _addToUnsynced(full);
        tree.set(key, std::move(value));
    } else if (Value* existing = tree.find(key)) {
        if (existing->isDocument()) emptyDocument(existing->asDocument());
        _addToUnsynced(full);
        tree.erase(key);
    }

    // An empty nested document is never kept.
    if (const Value* now = tree.find(key); now && now->isDocument() && now->asDocument().empty()) {
        _addToUnsynced(full);
        tree.erase(key);
    }
    return prev;
}

void AccountManager::_onValueModified(bool setLastUpdateTime) {
    if (setLastUpdateTime) _setValue(_doc(), std::string(), KEY_LASTUPDATE, nowUnixSeconds());
    // The list first: if the process dies between the two writes, the list
    // names a change the document does not have yet (re-sent, harmless)
    // rather than the document holding a change the list has forgotten.
    // Both writes hold what they replace, or neither (see _saveIfChanged).
    _holdReplaced = engine::AtomicFile::pendingSyncs() == 0;
    try {
        _saveUnsynced();
        _saveAccount();
    } catch (...) {
        _holdReplaced.reset();
        throw;
    }
    _holdReplaced.reset();
}

// ---- watches ----

EventBus<AccountModificationRaw>* AccountManager::_findBus(std::string_view key) {
    for (auto& [k, bus] : _observers)
        if (k == key) return bus.get();
    return nullptr;
}

EventBus<AccountModificationRaw>& AccountManager::_busFor(const std::string& key) {
    if (auto* bus = _findBus(key)) return *bus;
    _observers.emplace_back(key, std::make_unique<EventBus<AccountModificationRaw>>());
    return *_observers.back().second;
}

void AccountManager::unwatch(const AccountWatcher& watcher) {
    if (auto* bus = _findBus(watcher.key)) bus->off(watcher.wrap);
}

void AccountWatcher::stop() {
    if (manager) manager->unwatch(*this);
}

// ---- notifications ----

void AccountManager::_onAccountReset(const AccountContext& context) {
    Log::Debug("AccountManager, account reset: AccountID=" + AccountID().value_or(""));
    // By index: a watcher may start new watches while we go.
    for (std::size_t i = 0; i < _observers.size(); ++i) {
        const std::string key = _observers[i].first;
        EventBus<AccountModificationRaw>* bus = _observers[i].second.get();
        const Value& v = GetValue(key);
        if (v.isNull()) continue;
        bus->fire(AccountModificationRaw{key, v, Value(), context});
    }
    // The server's external data feed follows the account ID.
    if (_server.openExtDataFeed) _server.openExtDataFeed(AccountID().value_or(""));
    accountResetEvent.fire(this);
}

void AccountManager::_onAccountResolved() {
    Log::Debug("AccountManager, account resolved: AccountID=" + AccountID().value_or(""));
    _resolveEnded = true;
    accountResolvedEvent.fire(this);
}

// ---- files ----

const std::string& AccountManager::_pathOf(const char* file) {
    // Looked up once: every change writes these files, and the data folder
    // does not move while the game runs.
    for (auto& [name, path] : _paths)
        if (std::string_view(name) == file) return path;
    _paths.emplace_back(file, LocalStorage::PathOf(file));
    return _paths.back().second;
}

void AccountManager::_saveIfChanged(const char* file, std::string& bytes, std::string& last) {
    if (!last.empty() && bytes == last) return;
    const std::string& path = _pathOf(file);
    // The version being replaced stays open across the rename, so that it is
    // freed on the closer's thread, not inside this frame. While sync jobs are
    // pending (a burst of writes), the syncer still holds the versions written
    // just before, and holding them again would only cost time.
    const bool hold = _holdReplaced.value_or(engine::AtomicFile::pendingSyncs() == 0);
    const int old = hold ? ReplacedFileCloser::hold(path) : -1;
    try {
        engine::AtomicFile::write(path, bytes);  // what LocalStorage::SaveFileData does
    } catch (...) {
        ReplacedFileCloser::release(old);
        throw;
    }
    ReplacedFileCloser::release(old);
    last.swap(bytes);
}

void AccountManager::_saveAccount() {
    _accountBuf.clear();
    JsonWriter(_accountBuf, false).write(_doc());
    _saveIfChanged(ACCOUNT_FILENAME, _accountBuf, _savedAccount);
}

void AccountManager::_saveUnsynced() {
    _unsyncedBuf.clear();
    _unsyncedBuf.push_back('[');
    for (std::size_t i = 0; i < _unsynced.size(); ++i) {
        if (i) _unsyncedBuf.push_back(',');
        JsonWriter::appendString(_unsyncedBuf, _unsynced[i]);
    }
    _unsyncedBuf.push_back(']');
    _saveIfChanged(UNSYNCED_FILENAME, _unsyncedBuf, _savedUnsynced);
}

void AccountManager::_saveInProgress() { LocalStorage::SaveFileData(IN_PROGRESS_FILENAME, _inProgress.toJson()); }

void AccountManager::_clearUnsynced() {
    _unsynced.clear();
    _saveUnsynced();
}

void AccountManager::_clearInProgress() {
    _inProgress = Dict();
    _saveInProgress();
}

void AccountManager::_markResolved() {
    _resolveInProgress = ResolveCallback();
    _isResolved = true;
    _onAccountResolved();
}

} // namespace Pellix
