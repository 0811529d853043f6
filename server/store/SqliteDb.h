#pragma once
// One SQLite database file, for the SQLite store: its connections, their
// settings (WAL journal, synchronous=NORMAL, foreign keys, busy timeout),
// prepared statements with bound parameters, and transactions.
//
// One writer connection and a pool of reader connections (opened as
// needed). A Read scope takes a reader for a read transaction: it sees the
// committed data as of its first statement and never waits for writers
// (WAL). A Write scope takes the writer for one unit of work.
//
// Group commit: units of work that queue for the writer share one SQLite
// transaction. Each unit runs in its own savepoint, so a unit that fails
// rolls back alone; the last unit of a batch (no one waiting, or the batch
// is full) commits it for all, and every Write::commit() returns only once
// that commit is done, throwing if it failed. So an answer given after
// commit() is never for data that is not in the database, and two units
// reach the file in the order they took the writer. A unit sees the changes
// of the units before it in its batch: one that answers from what it found
// there ("sent before", "already recorded") commits too, even when it
// changed nothing, so that a batch that fails makes that answer an error.
// A unit left without commit() also waits for its batch.
//
// Checkpoints (copying the WAL into the database file, with its fsync) run
// on a background thread, never on the writer's way.
//
// Statements are fixed texts of the code, prepared once per connection and
// cached; values only ever reach SQLite as bound parameters.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "server/store/Db.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tesra::server::store {

class SqliteError : public DbError {
public:
    using DbError::DbError;
};

class SqliteDb;

// One open connection and its statement cache; used by one thread at a time.
class SqliteConnection {
public:
    SqliteConnection(const std::filesystem::path& file, bool reader);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    sqlite3_stmt* prepare(std::string_view sql);
    // A cached statement, reset and unbound at the end of its scope.
    Statement statement(std::string_view sql);
    // Runs fixed statement texts: never values.
    void exec(const char* sql);
    [[noreturn]] void fail(std::string_view what) const;
    sqlite3* handle() const { return _db; }

private:
    const std::filesystem::path& _file;
    sqlite3* _db = nullptr;
    std::map<std::string, sqlite3_stmt*, std::less<>> _cache;
};

class SqliteDb : public Db {
public:
    // Opens (creating) the file. Throws SqliteError.
    explicit SqliteDb(const std::filesystem::path& file);
    ~SqliteDb() override;
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    Engine engine() const override { return Engine::Sqlite; }

    const std::filesystem::path& file() const { return _file; }
    // Writes queued behind the one that holds the writer (for tests that
    // need two units in one batch).
    int writersWaiting() const;
    // How old a batch may grow before it is committed although writes are
    // still queued behind it (2 ms). Tests that need two units in one batch
    // raise it: on a busy machine a batch can age past 2 ms between them.
    void setMaxBatchAge(std::chrono::microseconds age);

protected:
    std::unique_ptr<ReadTx> beginRead() override;
    std::unique_ptr<WriteTx> beginWrite(std::string_view account) override;

private:
    class SqliteRead;
    class SqliteWrite;
    std::unique_ptr<SqliteConnection> takeReader();
    void giveBack(std::unique_ptr<SqliteConnection> c);
    // With the writer held: commits the open batch when no one else will
    // (nobody waits for the writer, or the batch is full or old enough).
    // Returns whether it did.
    bool commitBatchIfLast();
    void checkpoints();
    static int onWalCommit(void* self, sqlite3* db, const char* name, int pages);

    std::filesystem::path _file;
    std::unique_ptr<SqliteConnection> _writer;

    // The writer and its batch; _mutex is held by one unit of work at a time.
    std::mutex _mutex;
    std::condition_variable _batchDone;
    std::atomic<int> _waiting{0};  // Writes waiting for _mutex
    bool _batchOpen = false;
    uint64_t _batch = 0;           // the open batch, or the last one
    uint64_t _finished = 0;        // batches committed or failed, in order
    std::vector<std::pair<uint64_t, std::string>> _failed;  // the latest failed commits, and why
    int _batchUnits = 0;
    std::chrono::steady_clock::time_point _batchStart;
    std::atomic<std::chrono::microseconds::rep> _maxBatchAgeUs;

    std::mutex _readersMutex;
    std::vector<std::unique_ptr<SqliteConnection>> _readers;  // idle ones

    // The checkpointer: woken by commits, runs passive checkpoints.
    std::mutex _checkpointMutex;
    std::mutex _checkpointRunning;  // held by whoever runs a checkpoint
    std::condition_variable _checkpointWake;
    bool _checkpointDue = false, _stopping = false;
    int _walPages = 0;  // in the WAL after the writer's last commit
    std::thread _checkpointer;
};

} // namespace tesra::server::store
