#pragma once
// The SQL database under the store, whichever engine holds it (SqliteDb: one
// file; PgDb: a PostgreSQL server shared by several server processes). The
// area stores speak to it only through this: prepared statements with bound
// parameters, read transactions and units of work. So one store's code runs
// on both engines; what differs between them lives in their migrations.
//
// Statement texts use SQLite's numbered parameters (?1, ?2...); the
// PostgreSQL side renumbers them ($1, $2...). Values only ever reach the
// engine as bound parameters.
//
// A Write is one unit of work: what it changes becomes visible to others,
// and durable, at commit() and only then; leaving its scope without commit()
// undoes it. Units of work never interleave: each sees the data as the unit
// before it left it, in every process (so a read-then-write in a unit cannot
// lose another unit's update). A unit that names one account (Write(db,
// account)) reads and changes only that account's own rows, nothing another
// account's unit may touch, and adds nothing to the change log: it
// need not wait for units of other accounts (PostgreSQL runs them side by
// side), only for those of its account and for units that name none. A Read
// sees the committed data as of its first statement.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tesra::server::store {

class DbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One prepared statement in use, as the engine implements it.
class StatementImpl {
public:
    virtual ~StatementImpl() = default;
    virtual void bind(int index, std::string_view text) = 0;
    virtual void bind(int index, int64_t value) = 0;
    virtual void bindBlob(int index, std::string_view bytes) = 0;
    virtual void bindNull(int index) = 0;
    virtual bool step() = 0;
    virtual bool isNull(int column) const = 0;
    virtual int64_t int64(int column) const = 0;
    virtual std::string text(int column) const = 0;
    virtual std::string blob(int column) const = 0;
};

// A prepared statement in use; released at the end of its scope. Parameters
// are numbered from 1, columns from 0.
class Statement {
public:
    explicit Statement(std::unique_ptr<StatementImpl> impl) : _impl(std::move(impl)) {}

    Statement& bind(int index, std::string_view text) { return _impl->bind(index, text), *this; }
    Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, int64_t value) { return _impl->bind(index, value), *this; }
    Statement& bind(int index, int value) { return bind(index, static_cast<int64_t>(value)); }
    Statement& bindBlob(int index, std::string_view bytes) { return _impl->bindBlob(index, bytes), *this; }
    Statement& bindNull(int index) { return _impl->bindNull(index), *this; }
    Statement& bindOpt(int index, const std::optional<std::string>& text) {
        return text ? bind(index, std::string_view(*text)) : bindNull(index);
    }

    // Runs to the next row: true when there is one to read.
    bool step() { return _impl->step(); }
    // Runs a statement that returns no rows (throws if it fails).
    void run() {
        while (step()) {
        }
    }

    bool isNull(int column) const { return _impl->isNull(column); }
    int64_t int64(int column) const { return _impl->int64(column); }
    std::string text(int column) const { return _impl->text(column); }
    std::optional<std::string> optText(int column) const {
        if (isNull(column)) return std::nullopt;
        return text(column);
    }
    std::string blob(int column) const { return _impl->blob(column); }

private:
    std::unique_ptr<StatementImpl> _impl;
};

class Db {
public:
    enum class Engine { Sqlite, Postgres };

    // A transaction as the engine implements it.
    class ReadTx {
    public:
        virtual ~ReadTx() = default;
        virtual Statement prepare(std::string_view sql) = 0;
    };
    class WriteTx : public ReadTx {
    public:
        virtual void execScript(const char* sql) = 0;
        virtual int64_t lastInsertId() = 0;
        virtual int changes() = 0;
        virtual void commit() = 0;
    };

    virtual ~Db() = default;
    virtual Engine engine() const = 0;

    // Calls `wake` (on a thread of the database's) whenever a unit of work,
    // in any process, may have added to the change log; nullptr stops it.
    // Engines that cannot tell never call it (the change log is then read on
    // a timer only).
    virtual void onChangesNoted(std::function<void()> wake) { (void)wake; }

    // A read transaction.
    class Read {
    public:
        explicit Read(Db& db) : _tx(db.beginRead()) {}
        Statement prepare(std::string_view sql) { return _tx->prepare(sql); }

    private:
        std::unique_ptr<ReadTx> _tx;
    };

    // A unit of work (see the top of the file); with `account`, one that
    // touches only that account's rows.
    class Write {
    public:
        explicit Write(Db& db) : _tx(db.beginWrite({})) {}
        Write(Db& db, std::string_view account) : _tx(db.beginWrite(account)) {}
        Statement prepare(std::string_view sql) { return _tx->prepare(sql); }
        // Runs fixed statement texts (migrations): never values.
        void execScript(const char* sql) { _tx->execScript(sql); }
        // The key given to the row the last INSERT added.
        int64_t lastInsertId() { return _tx->lastInsertId(); }
        // Rows the last statement changed.
        int changes() { return _tx->changes(); }
        void commit() { _tx->commit(); }

    private:
        std::unique_ptr<WriteTx> _tx;
    };

protected:
    virtual std::unique_ptr<ReadTx> beginRead() = 0;
    // `account`: empty for a unit that may touch anything.
    virtual std::unique_ptr<WriteTx> beginWrite(std::string_view account) = 0;
};

} // namespace tesra::server::store
