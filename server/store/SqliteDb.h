#pragma once
// One SQLite database file, for the SQLite store: the connection, its
// settings (WAL journal, synchronous=NORMAL, foreign keys, busy timeout),
// prepared statements with bound parameters, and transactions.
//
// One connection serves the whole process; every use holds its lock (a Read
// or a Write scope), so statements never run on two threads at once. WAL
// lets other processes (the admin command) read and write meanwhile; a
// writer waits up to the busy timeout for another process's transaction.
//
// Statements are fixed texts of the code, prepared once and cached; values
// only ever reach SQLite as bound parameters.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace tesra::server::store {

class SqliteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class SqliteDb;

// A cached prepared statement in use; reset and unbound at the end of its
// scope. Parameters are numbered from 1, columns from 0.
class Statement {
public:
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
    Statement& bindBlob(int index, std::string_view bytes);
    Statement& bindNull(int index);
    Statement& bindOpt(int index, const std::optional<std::string>& text);

    // Runs to the next row: true when there is one to read.
    bool step();
    // Runs a statement that returns no rows (throws if it fails).
    void run();

    bool isNull(int column) const;
    int64_t int64(int column) const;
    std::string text(int column) const;
    std::optional<std::string> optText(int column) const;
    std::string blob(int column) const;

private:
    friend class SqliteDb;
    Statement(SqliteDb& db, sqlite3_stmt* stmt) : _db(db), _stmt(stmt) {}
    SqliteDb& _db;
    sqlite3_stmt* _stmt;
};

class SqliteDb {
public:
    // Opens (creating) the file. Throws SqliteError.
    explicit SqliteDb(const std::filesystem::path& file);
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Holds the connection for reads (no transaction: each statement sees a
    // consistent snapshot of its own).
    class Read {
    public:
        explicit Read(SqliteDb& db) : _db(db), _lock(db._mutex) {}
        Statement prepare(std::string_view sql) { return _db.prepare(sql); }

    private:
        SqliteDb& _db;
        std::unique_lock<std::mutex> _lock;
    };

    // Holds the connection for one write transaction (BEGIN IMMEDIATE). It
    // commits at commit(); leaving the scope without it rolls back, so an
    // exception halfway leaves nothing half-written.
    class Write {
    public:
        explicit Write(SqliteDb& db);
        ~Write();
        Write(const Write&) = delete;
        Write& operator=(const Write&) = delete;
        Statement prepare(std::string_view sql) { return _db.prepare(sql); }
        // Runs fixed statement texts (migrations): never values.
        void execScript(const char* sql);
        int64_t lastInsertId() const;
        int changes() const;
        void commit();

    private:
        SqliteDb& _db;
        std::unique_lock<std::mutex> _lock;
        bool _done = false;
    };

    const std::filesystem::path& file() const { return _file; }

private:
    friend class Statement;
    Statement prepare(std::string_view sql);
    void exec(const char* sql);
    [[noreturn]] void fail(std::string_view what) const;

    std::filesystem::path _file;
    sqlite3* _db = nullptr;
    std::mutex _mutex;
    std::map<std::string, sqlite3_stmt*, std::less<>> _cache;
};

} // namespace tesra::server::store
