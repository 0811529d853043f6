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
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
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

std::string AccountManager::_setAsideUnreadableAccount() {
    namespace fs = std::filesystem;
    const fs::path from = LocalStorage::PathOf(ACCOUNT_FILENAME);
    const std::string base = std::string(ACCOUNT_FILENAME) + UNREADABLE_SUFFIX + std::to_string(nowUnixSeconds());
    std::string name = base;
    for (int n = 2; LocalStorage::FileExists(name); ++n) name = base + "-" + std::to_string(n);
    std::error_code ec;
    fs::rename(from, LocalStorage::PathOf(name), ec);
    // Never start over on top of bytes we could not move: the caller's new
    // account would replace them.
    if (ec) throw std::system_error(ec, "cannot move the unreadable account file " + from.string() + " aside");
    return name;
}

void AccountManager::Init(const DefaultAccountGenerator& defaultAccountGenerator, bool resetAccount) {
    // The server base URL (_endpoint) comes from the application object,
    // which sets it once it exists.
    _savedAccount.clear();
    _savedUnsynced.clear();
    _paths.clear();

    // Unsynced list.
    const Value unsynced = _loadJsonFromLocalStorage(UNSYNCED_FILENAME);
    if (!unsynced.isNull()) {
        std::vector<std::string> keys = Convert::fromJsonArray<std::string>(unsynced);  // TypeError unless a list
        _unsynced = resetAccount ? std::vector<std::string>() : std::move(keys);
        if (resetAccount) _saveUnsynced();
    } else {
        _unsynced.clear();
        _saveUnsynced();
    }

    // In-progress record.
    Value inProgress = _loadJsonFromLocalStorage(IN_PROGRESS_FILENAME);
    if (inProgress.isNull() || resetAccount) {
        _inProgress = Dict();
        _saveInProgress();
    } else {
        if (!inProgress.isDocument()) throw TypeError("The in-progress record is not a document.");
        _inProgress = Dict(std::move(inProgress.asDocument()));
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
    std::optional<std::string> accountText = LocalStorage::GetFileData(ACCOUNT_FILENAME);
    Value stored;
    if (accountText && !trim(*accountText).empty() && isValidJson(*accountText))
        stored = Convert::jsonDecode(*accountText);

    if (stored.isNull() || resetAccount) {
        if (!resetAccount && accountText) {
            // The file is there but holds no account we can read. Starting a
            // new account must not destroy it: keep its bytes under a name
            // that says what happened.
            const std::string movedTo = _setAsideUnreadableAccount();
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
        if (!stored.isDocument()) throw TypeError("The stored account is not a document.");
        _account.emplace(std::move(stored.asDocument()));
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

std::optional<std::string> AccountManager::AccountID() const {
    if (!_account) return std::nullopt;
    const Value& v = _doc().get("_aid");
    if (v.isNull()) return std::nullopt;
    return v.asString();
}

std::optional<std::string> AccountManager::PublicID() const {
    if (!_account) return std::nullopt;
    const Value& v = _doc().get("_pid");
    if (v.isNull()) return std::nullopt;
    return v.asString();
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

void AccountManager::SetValue(std::string_view key, Value value, const AccountContext& context) {
    const bool create = context.is(CONTEXT_CREATE());
    if (!_isResolved && !create)
        Log::Warning("AccountManager.SetValue(" + std::string(key) + ", " + describe(value) +
                     ") BEFORE ACCOUNT IS RESOLVED");

    EventBus<AccountModificationRaw>* bus = create ? nullptr : _findBus(key);
    Value notified = bus ? value : Value();
    Value prev = _setValue(_doc(), std::string(), key, std::move(value));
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
        if (!sub->isDocument())
            throw TypeError("AccountManager: cannot write \"" + parentKey + std::string(key) + "\": \"" + path +
                            "\" holds a " + sub->typeName() + ", not a document.");
        return _setValue(sub->asDocument(), std::move(path), key.substr(dot + 1), std::move(value));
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
    // The server's external data feed is re-opened here for the new account
    // ID once the server data feeds exist.
    accountResetEvent.fire(this);
}

void AccountManager::_onAccountResolved() {
    Log::Debug("AccountManager, account resolved: AccountID=" + AccountID().value_or(""));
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
