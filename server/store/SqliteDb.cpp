#include "server/store/SqliteDb.h"

#include <sqlite3.h>

namespace tesra::server::store {

namespace {

// How long a writer waits for another process's transaction.
constexpr int kBusyTimeoutMs = 5000;

} // namespace

Statement::~Statement() {
    sqlite3_reset(_stmt);
    sqlite3_clear_bindings(_stmt);
}

Statement& Statement::bind(int index, std::string_view text) {
    if (sqlite3_bind_text64(_stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
        _db.fail("bind");
    return *this;
}

Statement& Statement::bind(int index, int64_t value) {
    if (sqlite3_bind_int64(_stmt, index, value) != SQLITE_OK) _db.fail("bind");
    return *this;
}

Statement& Statement::bindBlob(int index, std::string_view bytes) {
    if (sqlite3_bind_blob64(_stmt, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT) != SQLITE_OK)
        _db.fail("bind");
    return *this;
}

Statement& Statement::bindNull(int index) {
    if (sqlite3_bind_null(_stmt, index) != SQLITE_OK) _db.fail("bind");
    return *this;
}

Statement& Statement::bindOpt(int index, const std::optional<std::string>& text) {
    return text ? bind(index, std::string_view(*text)) : bindNull(index);
}

bool Statement::step() {
    const int rc = sqlite3_step(_stmt);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    _db.fail("step");
}

void Statement::run() {
    while (step()) {
    }
}

bool Statement::isNull(int column) const { return sqlite3_column_type(_stmt, column) == SQLITE_NULL; }

int64_t Statement::int64(int column) const { return sqlite3_column_int64(_stmt, column); }

std::string Statement::text(int column) const {
    const auto* p = sqlite3_column_text(_stmt, column);
    const int n = sqlite3_column_bytes(_stmt, column);
    return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

std::optional<std::string> Statement::optText(int column) const {
    if (isNull(column)) return std::nullopt;
    return text(column);
}

std::string Statement::blob(int column) const {
    const auto* p = sqlite3_column_blob(_stmt, column);
    const int n = sqlite3_column_bytes(_stmt, column);
    return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

SqliteDb::SqliteDb(const std::filesystem::path& file) : _file(file) {
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(file.c_str(), &_db, flags, nullptr) != SQLITE_OK) {
        const std::string message = _db ? sqlite3_errmsg(_db) : "out of memory";
        sqlite3_close(_db);
        _db = nullptr;
        throw SqliteError("cannot open " + file.string() + ": " + message);
    }
    sqlite3_extended_result_codes(_db, 1);
    sqlite3_busy_timeout(_db, kBusyTimeoutMs);
    try {
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
        exec("PRAGMA foreign_keys=ON");
    } catch (...) {
        sqlite3_close(_db);
        throw;
    }
}

SqliteDb::~SqliteDb() {
    for (auto& [sql, stmt] : _cache) sqlite3_finalize(stmt);
    sqlite3_close(_db);
}

Statement SqliteDb::prepare(std::string_view sql) {
    auto it = _cache.find(sql);
    if (it == _cache.end()) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(_db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                               nullptr) != SQLITE_OK)
            fail("prepare");
        it = _cache.emplace(std::string(sql), stmt).first;
    }
    return Statement(*this, it->second);
}

void SqliteDb::exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errmsg(_db);
        sqlite3_free(error);
        throw SqliteError(_file.string() + ": " + message);
    }
}

void SqliteDb::fail(std::string_view what) const {
    throw SqliteError(_file.string() + ": " + std::string(what) + ": " + sqlite3_errmsg(_db));
}

SqliteDb::Write::Write(SqliteDb& db) : _db(db), _lock(db._mutex) { _db.exec("BEGIN IMMEDIATE"); }

SqliteDb::Write::~Write() {
    if (!_done) {
        // Best effort: a failed rollback leaves the transaction to SQLite,
        // which rolls it back when the connection closes.
        sqlite3_exec(_db._db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

void SqliteDb::Write::execScript(const char* sql) { _db.exec(sql); }

int64_t SqliteDb::Write::lastInsertId() const { return sqlite3_last_insert_rowid(_db._db); }

int SqliteDb::Write::changes() const { return sqlite3_changes(_db._db); }

void SqliteDb::Write::commit() {
    _db.exec("COMMIT");
    _done = true;
}

} // namespace tesra::server::store
