#include "server/store/SqliteDb.h"

#include <sqlite3.h>

#include <utility>

namespace tesra::server::store {

namespace {

// How long a writer waits for another process's transaction.
constexpr int kBusyTimeoutMs = 5000;
// A batch of units of work is committed at the latest when it holds this
// many, or is this old: the first unit's answer waits no longer.
constexpr int kMaxBatchUnits = 64;
constexpr auto kMaxBatchAge = std::chrono::milliseconds(2);
// WAL pages after which the checkpointer is woken (SQLite's default point),
// and after which the writer makes sure the WAL starts over.
constexpr int kCheckpointPages = 1000;
constexpr int kWalRewindPages = 8000;
// Failed batches remembered for their units still to wake up.
constexpr size_t kFailuresKept = 64;
// Idle reader connections kept open.
constexpr size_t kMaxIdleReaders = 16;

} // namespace

namespace {

// A cached statement of a connection; reset and unbound when released.
class SqliteStatement : public StatementImpl {
public:
    SqliteStatement(SqliteConnection& c, sqlite3_stmt* stmt) : _c(c), _stmt(stmt) {}
    ~SqliteStatement() override {
        sqlite3_reset(_stmt);
        sqlite3_clear_bindings(_stmt);
    }

    void bind(int index, std::string_view text) override {
        if (sqlite3_bind_text64(_stmt, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
            _c.fail("bind");
    }
    void bind(int index, int64_t value) override {
        if (sqlite3_bind_int64(_stmt, index, value) != SQLITE_OK) _c.fail("bind");
    }
    void bindBlob(int index, std::string_view bytes) override {
        if (sqlite3_bind_blob64(_stmt, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT) != SQLITE_OK)
            _c.fail("bind");
    }
    void bindNull(int index) override {
        if (sqlite3_bind_null(_stmt, index) != SQLITE_OK) _c.fail("bind");
    }

    bool step() override {
        const int rc = sqlite3_step(_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        _c.fail("step");
    }

    bool isNull(int column) const override { return sqlite3_column_type(_stmt, column) == SQLITE_NULL; }
    int64_t int64(int column) const override { return sqlite3_column_int64(_stmt, column); }
    std::string text(int column) const override {
        const auto* p = sqlite3_column_text(_stmt, column);
        const int n = sqlite3_column_bytes(_stmt, column);
        return p ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
    }
    std::string blob(int column) const override {
        const auto* p = sqlite3_column_blob(_stmt, column);
        const int n = sqlite3_column_bytes(_stmt, column);
        return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
    }

private:
    SqliteConnection& _c;
    sqlite3_stmt* _stmt;
};

} // namespace

SqliteConnection::SqliteConnection(const std::filesystem::path& file, bool reader) : _file(file) {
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
        if (reader) {
            exec("PRAGMA query_only=ON");
        } else {
            exec("PRAGMA journal_mode=WAL");
            exec("PRAGMA synchronous=NORMAL");
            exec("PRAGMA foreign_keys=ON");
            // The checkpointer thread copies the WAL back (SqliteDb).
            sqlite3_wal_autocheckpoint(_db, 0);
        }
    } catch (...) {
        sqlite3_close(_db);
        throw;
    }
}

SqliteConnection::~SqliteConnection() {
    for (auto& [sql, stmt] : _cache) sqlite3_finalize(stmt);
    sqlite3_close(_db);
}

sqlite3_stmt* SqliteConnection::prepare(std::string_view sql) {
    auto it = _cache.find(sql);
    if (it == _cache.end()) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v3(_db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                               nullptr) != SQLITE_OK)
            fail("prepare");
        it = _cache.emplace(std::string(sql), stmt).first;
    }
    return it->second;
}

Statement SqliteConnection::statement(std::string_view sql) {
    return Statement(std::make_unique<SqliteStatement>(*this, prepare(sql)));
}

void SqliteConnection::exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errmsg(_db);
        sqlite3_free(error);
        throw SqliteError(_file.string() + ": " + message);
    }
}

void SqliteConnection::fail(std::string_view what) const {
    throw SqliteError(_file.string() + ": " + std::string(what) + ": " + sqlite3_errmsg(_db));
}

namespace {

// Runs a fixed statement through the connection's cache.
void runCached(SqliteConnection& c, const char* sql) {
    sqlite3_stmt* stmt = c.prepare(sql);
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) c.fail(sql);
}

} // namespace

int SqliteDb::onWalCommit(void* self, sqlite3*, const char*, int pages) {
    auto& db = *static_cast<SqliteDb*>(self);
    db._walPages = pages;
    if (pages >= kCheckpointPages) {
        {
            std::lock_guard lock(db._checkpointMutex);
            db._checkpointDue = true;
        }
        db._checkpointWake.notify_one();
    }
    return SQLITE_OK;
}

SqliteDb::SqliteDb(const std::filesystem::path& file)
    : _file(file),
      _writer(std::make_unique<SqliteConnection>(_file, false)),
      _maxBatchAgeUs(std::chrono::duration_cast<std::chrono::microseconds>(kMaxBatchAge).count()) {
    sqlite3_wal_hook(_writer->handle(), &SqliteDb::onWalCommit, this);
    _checkpointer = std::thread([this] { checkpoints(); });
}

SqliteDb::~SqliteDb() {
    {
        std::lock_guard lock(_checkpointMutex);
        _stopping = true;
    }
    _checkpointWake.notify_one();
    _checkpointer.join();
    _readers.clear();
    _writer.reset();  // the last connection to close checkpoints the WAL
}

void SqliteDb::checkpoints() {
    std::unique_ptr<SqliteConnection> own;
    std::unique_lock lock(_checkpointMutex);
    for (;;) {
        _checkpointWake.wait(lock, [this] { return _checkpointDue || _stopping; });
        if (_stopping) return;
        _checkpointDue = false;
        lock.unlock();
        try {
            if (!own) {
                own = std::make_unique<SqliteConnection>(_file, true);
                // A connection takes the file's WAL mode at its first read.
                own->exec("SELECT count(*) FROM sqlite_master");
            }
            // Passive: copies what no reader still needs, waits for no writer.
            std::lock_guard running(_checkpointRunning);
            sqlite3_wal_checkpoint_v2(own->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        } catch (const SqliteError&) {
            // The next commit wakes it again; a WAL left long only costs reads.
        }
        lock.lock();
    }
}

std::unique_ptr<SqliteConnection> SqliteDb::takeReader() {
    {
        std::lock_guard lock(_readersMutex);
        if (!_readers.empty()) {
            auto c = std::move(_readers.back());
            _readers.pop_back();
            return c;
        }
    }
    return std::make_unique<SqliteConnection>(_file, true);
}

void SqliteDb::giveBack(std::unique_ptr<SqliteConnection> c) {
    std::lock_guard lock(_readersMutex);
    if (_readers.size() < kMaxIdleReaders) _readers.push_back(std::move(c));
}

// A reader connection for one read transaction.
class SqliteDb::SqliteRead : public Db::ReadTx {
public:
    explicit SqliteRead(SqliteDb& db) : _db(db), _c(db.takeReader()) { runCached(*_c, "BEGIN"); }
    ~SqliteRead() override {
        // A read transaction has nothing to lose: a failed end drops the
        // connection instead of keeping it in the pool.
        sqlite3_stmt* stmt = _c->prepare("COMMIT");
        const int rc = sqlite3_step(stmt);
        sqlite3_reset(stmt);
        if (rc == SQLITE_DONE) _db.giveBack(std::move(_c));
    }
    Statement prepare(std::string_view sql) override { return _c->statement(sql); }

private:
    SqliteDb& _db;
    std::unique_ptr<SqliteConnection> _c;
};

// The writer for one unit of work, in a savepoint of the open batch.
class SqliteDb::SqliteWrite : public Db::WriteTx {
public:
    explicit SqliteWrite(SqliteDb& db) : _db(db) {
        ++_db._waiting;
        _lock = std::unique_lock(_db._mutex);
        --_db._waiting;
        if (!_db._batchOpen) {
            runCached(*_db._writer, "BEGIN IMMEDIATE");  // throws: no batch, nothing to close
            _db._batchOpen = true;
            _db._batch += 1;
            _db._batchUnits = 0;
            _db._batchStart = std::chrono::steady_clock::now();
        }
        _batch = _db._batch;
        _db._batchUnits += 1;
        try {
            runCached(*_db._writer, "SAVEPOINT unit");
        } catch (...) {
            _done = true;
            _db.commitBatchIfLast();
            throw;
        }
    }

    ~SqliteWrite() override {
        if (_done) return;
        // Best effort: a failed rollback leaves the unit's changes to the
        // batch's ROLLBACK when its COMMIT fails too.
        sqlite3_exec(_db._writer->handle(), "ROLLBACK TO unit; RELEASE unit", nullptr, nullptr, nullptr);
        // What the unit read may be another unit's change of the open batch:
        // the caller answers from it only once that batch has reached the file.
        if (!_db.commitBatchIfLast()) {
            _db._batchDone.wait(_lock, [this] { return _db._finished >= _batch; });
        }
    }

    Statement prepare(std::string_view sql) override { return _db._writer->statement(sql); }
    void execScript(const char* sql) override { _db._writer->exec(sql); }
    int64_t lastInsertId() override { return sqlite3_last_insert_rowid(_db._writer->handle()); }
    int changes() override { return sqlite3_changes(_db._writer->handle()); }

    void commit() override {
        runCached(*_db._writer, "RELEASE unit");  // throws: the destructor rolls the unit back
        _done = true;
        if (!_db.commitBatchIfLast()) {
            _db._batchDone.wait(_lock, [this] { return _db._finished >= _batch; });
        }
        std::string failure;
        for (const auto& [batch, why] : _db._failed)
            if (batch == _batch) failure = why;
        _lock.unlock();
        if (!failure.empty()) throw SqliteError(_db._file.string() + ": commit: " + failure);
    }

private:
    SqliteDb& _db;
    std::unique_lock<std::mutex> _lock;
    uint64_t _batch = 0;
    bool _done = false;
};

std::unique_ptr<Db::ReadTx> SqliteDb::beginRead() { return std::make_unique<SqliteRead>(*this); }

// One writer for everything: a unit of one account waits like any other.
std::unique_ptr<Db::WriteTx> SqliteDb::beginWrite(std::string_view) { return std::make_unique<SqliteWrite>(*this); }

int SqliteDb::writersWaiting() const { return _waiting.load(); }

void SqliteDb::setMaxBatchAge(std::chrono::microseconds age) { _maxBatchAgeUs = age.count(); }

bool SqliteDb::commitBatchIfLast() {
    const bool last = _waiting.load() == 0 || _batchUnits >= kMaxBatchUnits ||
                      std::chrono::steady_clock::now() - _batchStart >= std::chrono::microseconds(_maxBatchAgeUs.load());
    if (!last) return false;
    if (sqlite3_exec(_writer->handle(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::string why = sqlite3_errmsg(_writer->handle());
        sqlite3_exec(_writer->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        if (_failed.size() >= kFailuresKept) _failed.erase(_failed.begin());
        _failed.emplace_back(_batch, std::move(why));
    }
    _batchOpen = false;
    _finished = _batch;
    _batchDone.notify_all();
    // Under a steady stream of writes the background checkpoints never see
    // the WAL wholly copied when a transaction starts, so it would never
    // start over and grow without end: past a size the writer finishes the
    // copy itself (little is left by then), and the next transaction
    // rewinds the WAL.
    if (_walPages >= kWalRewindPages) {
        std::lock_guard running(_checkpointRunning);  // SQLite runs one at a time
        sqlite3_wal_checkpoint_v2(_writer->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        _walPages = 0;
    }
    return true;
}

} // namespace tesra::server::store
