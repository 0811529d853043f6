/*
 * Runs the store's SQL on PostgreSQL through libpq, behind the Db interface and with statement
 * texts that number their parameters as SQLite does. A read or write unit takes a connection from
 * the pool or opens one, begins a transaction, prepares its statements there and gives the
 * connection back at the end. Statements refer to their connection, so they must not be used once
 * their unit has ended. The pool is shared under a mutex, while a connection taken from it belongs
 * to one unit. A separate thread with its own connection waits for notifications and calls the
 * wake callback.
 */
#include "server/store/PgDb.h"

#include <libpq-fe.h>
#include <poll.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>

namespace tesra::server::store {

namespace {

// Idle connections kept open.
constexpr size_t kMaxIdle = 16;
// The deployment's advisory lock (any fixed number: only this database's
// server processes take it): alone for a unit that names no account, shared
// by the units of single accounts, which then take their account's lock
// (the two-number form, a lock space of its own) alone.
constexpr const char* kUnitLock = "SELECT pg_advisory_xact_lock(7353001)";
constexpr const char* kSharedUnitLock = "SELECT pg_advisory_xact_lock_shared(7353001)";
// The account id is a value, so this text runs as a prepared statement and not through exec(). Two
// ids with the same hash share a lock: their units then wait for each other, which costs time but
// not correctness.
constexpr const char* kAccountLock = "SELECT pg_advisory_xact_lock(7353, hashtext(?1))";
// How often the listener looks at its stop flag, and waits after losing
// its connection.
constexpr int kListenPollMs = 200;
constexpr auto kListenRetry = std::chrono::milliseconds(500);
constexpr Oid kByteaOid = 17;

// SQLite's numbered parameters (?1) as PostgreSQL's ($1); quoted text is
// left alone.
std::string renumbered(std::string_view sql) {
    // Only the question mark is swapped; the digits after it are copied by the next rounds, so "id
    // = ?1" becomes "id = $1". A doubled quote inside quoted text flips the flag twice and leaves
    // it right, and a question mark with no digit after it stays.
    std::string out;
    out.reserve(sql.size());
    bool quoted = false;
    for (size_t i = 0; i < sql.size(); ++i) {
        const char c = sql[i];
        if (c == '\'') quoted = !quoted;
        if (c == '?' && !quoted && i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9') {
            out += '$';
            continue;
        }
        out += c;
    }
    return out;
}

std::string errorOf(PGconn* c) {
    std::string message = c ? PQerrorMessage(c) : "out of memory";
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    return message;
}

} // namespace

// Builds the text from chosen fields, so the password is not copied into it. When the URL cannot
// be parsed, libpq's message is dropped too, since it may quote part of the URL.
std::string describePgUrl(const std::string& url) {
    char* error = nullptr;
    PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
    if (!options) {
        PQfreemem(error);
        return "a PostgreSQL database";
    }
    std::map<std::string, std::string> values;
    for (auto* o = options; o->keyword; ++o)
        if (o->val) values[o->keyword] = o->val;
    PQconninfoFree(options);
    std::string text = "PostgreSQL database " + (values.count("dbname") ? values["dbname"] : std::string("(default)"));
    if (values.count("host")) text += " on " + values["host"] + (values.count("port") ? ":" + values["port"] : "");
    if (values.count("user")) text += " as " + values["user"];
    return text;
}

namespace {

PGconn* connect(const std::string& url) {
    PGconn* c = PQconnectdb(url.c_str());
    if (!c || PQstatus(c) != CONNECTION_OK) {
        const std::string message = errorOf(c);
        PQfinish(c);
        throw DbError("cannot connect to the PostgreSQL database: " + message);
    }
    return c;
}

} // namespace

// One open connection and the statements it prepared; used by one thread
// at a time.
class PgConnection {
public:
    explicit PgConnection(const std::string& url) : _c(connect(url)) {
        exec("SET client_min_messages = warning");
    }
    ~PgConnection() { PQfinish(_c); }
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    // The name of the statement prepared for `sql`.
    const std::string& prepare(std::string_view sql) {
        auto it = _prepared.find(sql);
        if (it == _prepared.end()) {
            // Names count up per connection (s1, s2, ...); entries are never removed, so none
            // repeats. Parameter types are left to the server to infer. Prepared statements
            // outlive a rollback, so the map stays true across units.
            std::string name = "s" + std::to_string(_prepared.size() + 1);
            PGresult* r = PQprepare(_c, name.c_str(), renumbered(sql).c_str(), 0, nullptr);
            const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
            const std::string message = ok ? "" : PQresultErrorMessage(r);
            PQclear(r);
            if (!ok) throw DbError("prepare: " + message + " in: " + std::string(sql));
            it = _prepared.emplace(std::string(sql), std::move(name)).first;
        }
        return it->second;
    }

    // Runs fixed statement texts: never values.
    void exec(const char* sql) {
        PGresult* r = PQexec(_c, sql);
        const auto status = PQresultStatus(r);
        const bool ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        const std::string message = ok ? "" : PQresultErrorMessage(r);
        PQclear(r);
        if (!ok) throw DbError(message);
    }

    // Fit to go back to the pool: connected, no transaction open.
    bool reusable() const { return PQstatus(_c) == CONNECTION_OK && PQtransactionStatus(_c) == PQTRANS_IDLE; }

    PGconn* handle() const { return _c; }
    int changes = 0;  // rows the last statement changed

private:
    PGconn* _c;
    std::map<std::string, std::string, std::less<>> _prepared;
};

namespace {

class PgStatement : public StatementImpl {
public:
    PgStatement(PgConnection& c, std::string_view sql) : _c(c), _name(c.prepare(sql)) {}
    ~PgStatement() override { PQclear(_result); }

    // Text parameters reach libpq as C strings whose length is ignored, so a NUL would cut the
    // value short; it is refused instead.
    void bind(int index, std::string_view text) override {
        if (text.find('\0') != std::string_view::npos) throw DbError("bind: text holds a NUL character");
        slot(index) = Value{std::string(text), false};
    }
    void bind(int index, int64_t value) override { slot(index) = Value{std::to_string(value), false}; }
    void bindBlob(int index, std::string_view bytes) override { slot(index) = Value{std::string(bytes), true}; }
    void bindNull(int index) override { slot(index) = std::nullopt; }

    // The first call runs the statement, later ones only advance the row. A statement that returns
    // no rows yields false at once but has still run. Values bound after the first call have no
    // effect.
    bool step() override {
        if (!_result) execute();
        return ++_row < PQntuples(_result);
    }

    bool isNull(int column) const override { return PQgetisnull(_result, _row, column) != 0; }
    // Results arrive as text: "42" gives 42, while "f" and NULL hold no digits and give 0, so use
    // isNull() to tell NULL from zero.
    int64_t int64(int column) const override {
        const char* v = PQgetvalue(_result, _row, column);
        if (v[0] == 't' && v[1] == '\0') return 1;  // booleans
        return std::strtoll(v, nullptr, 10);
    }
    std::string text(int column) const override {
        return std::string(PQgetvalue(_result, _row, column), static_cast<size_t>(PQgetlength(_result, _row, column)));
    }
    // A bytea value comes in the server's escaped text form, for example \x4142 for the two bytes
    // AB, and is decoded here. Other column types are returned as they are.
    std::string blob(int column) const override {
        if (PQftype(_result, column) != kByteaOid) return text(column);
        size_t n = 0;
        unsigned char* bytes =
            PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(_result, _row, column)), &n);
        if (!bytes) throw DbError("reading a bytea column: out of memory");
        std::string out(reinterpret_cast<const char*>(bytes), n);
        PQfreemem(bytes);
        return out;
    }

private:
    struct Value {
        std::string bytes;
        bool binary;
    };

    // Grows the list to the highest index bound; a position skipped on the way stays empty and is
    // sent as NULL. Binding 3 first makes three slots, with 1 and 2 NULL until they are bound.
    std::optional<Value>& slot(int index) {
        if (index < 1) throw DbError("bind: parameters are numbered from 1");
        if (_values.size() < static_cast<size_t>(index)) _values.resize(static_cast<size_t>(index));
        return _values[static_cast<size_t>(index) - 1];
    }

    void execute() {
        std::vector<const char*> values;
        std::vector<int> lengths, formats;
        for (const auto& v : _values) {
            values.push_back(v ? v->bytes.c_str() : nullptr);
            lengths.push_back(v ? static_cast<int>(v->bytes.size()) : 0);
            formats.push_back(v && v->binary ? 1 : 0);
        }
        _result = PQexecPrepared(_c.handle(), _name.c_str(), static_cast<int>(values.size()), values.data(),
                                 lengths.data(), formats.data(), 0);
        const auto status = PQresultStatus(_result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw DbError(std::string("statement: ") + PQresultErrorMessage(_result));
        _c.changes = std::atoi(PQcmdTuples(_result));
    }

    PgConnection& _c;
    // Refers to the name held in the connection's map, whose entries do not move when others are
    // added.
    const std::string& _name;
    std::vector<std::optional<Value>> _values;
    PGresult* _result = nullptr;
    int _row = -1;
};

} // namespace

class PgDb::PgRead : public Db::ReadTx {
public:
    explicit PgRead(PgDb& db) : _db(db), _c(db.take()) {
        _c->exec("BEGIN ISOLATION LEVEL REPEATABLE READ, READ ONLY");
    }
    ~PgRead() override {
        try {
            _c->exec("COMMIT");
        } catch (const DbError&) {
            return;  // a read has nothing to lose; the connection is dropped
        }
        _db.giveBack(std::move(_c));
    }
    Statement prepare(std::string_view sql) override {
        return Statement(std::make_unique<PgStatement>(*_c, sql));
    }

private:
    PgDb& _db;
    std::unique_ptr<PgConnection> _c;
};

class PgDb::PgWrite : public Db::WriteTx {
public:
    PgWrite(PgDb& db, std::string_view account) : _db(db), _c(db.take()) {
        // The locks come before any statement of the unit. Under READ COMMITTED, PostgreSQL's
        // default, each later statement takes a fresh snapshot and so sees what the previous
        // holder committed; one snapshot for the whole transaction would date from before the
        // wait.
        _c->exec("BEGIN");
        try {
            if (account.empty()) {
                _c->exec(kUnitLock);
            } else {
                _c->exec(kSharedUnitLock);
                PgStatement lock(*_c, kAccountLock);
                lock.bind(1, account);
                lock.step();
            }
        } catch (...) {
            // The destructor does not run when the constructor throws, so the transaction is ended
            // here.
            rollback();
            throw;
        }
    }
    ~PgWrite() override {
        if (!_done) rollback();
    }

    Statement prepare(std::string_view sql) override {
        return Statement(std::make_unique<PgStatement>(*_c, sql));
    }
    void execScript(const char* sql) override { _c->exec(sql); }
    // lastval() is the newest sequence value of this session, so ask right after the insert. This
    // query also overwrites what changes() reports.
    int64_t lastInsertId() override {
        PgStatement q(*_c, "SELECT lastval()");
        return q.step() ? q.int64(0) : 0;
    }
    int changes() override { return _c->changes; }
    void commit() override {
        // Set before COMMIT, so the destructor does not roll back again after _c has been given
        // away.
        _done = true;
        try {
            _c->exec("COMMIT");
        } catch (...) {
            rollback();
            throw;
        }
        _db.giveBack(std::move(_c));
    }

private:
    // Uses PQexec directly since exec() could throw, and this also runs in the destructor. If the
    // ROLLBACK fails, giveBack() finds the connection unfit and closes it.
    void rollback() {
        _done = true;
        PQclear(PQexec(_c->handle(), "ROLLBACK"));
        _db.giveBack(std::move(_c));
    }

    PgDb& _db;
    std::unique_ptr<PgConnection> _c;
    bool _done = false;
};

PgDb::PgDb(std::string url) : _url(std::move(url)) {
    giveBack(std::make_unique<PgConnection>(_url));
}

PgDb::~PgDb() { stopListening(); }

std::unique_ptr<Db::ReadTx> PgDb::beginRead() { return std::make_unique<PgRead>(*this); }

std::unique_ptr<Db::WriteTx> PgDb::beginWrite(std::string_view account) {
    return std::make_unique<PgWrite>(*this, account);
}

// Connections known to be broken are discarded until a good one turns up. A new one is opened
// after the mutex is released, so a slow connect does not hold up the pool.
std::unique_ptr<PgConnection> PgDb::take() {
    {
        std::lock_guard lock(_poolMutex);
        while (!_idle.empty()) {
            auto c = std::move(_idle.back());
            _idle.pop_back();
            if (PQstatus(c->handle()) == CONNECTION_OK) return c;
        }
    }
    return std::make_unique<PgConnection>(_url);
}

void PgDb::giveBack(std::unique_ptr<PgConnection> c) {
    if (!c || !c->reusable()) return;
    std::lock_guard lock(_poolMutex);
    if (_idle.size() < kMaxIdle) _idle.push_back(std::move(c));
}

// wake runs on the listener's thread: it must not throw, which would end the process, nor call
// onChangesNoted(), which would make the thread join itself. An empty wake only stops the
// listener.
void PgDb::onChangesNoted(std::function<void()> wake) {
    stopListening();
    if (!wake) return;
    _wake = std::move(wake);
    _stopListening = false;
    _listener = std::thread([this] { listen(); });
}

void PgDb::stopListening() {
    _stopListening = true;
    if (_listener.joinable()) _listener.join();
    _wake = nullptr;
}

void PgDb::listen() {
    std::unique_ptr<PgConnection> c;
    while (!_stopListening) {
        if (!c) {
            try {
                c = std::make_unique<PgConnection>(_url);
                c->exec("LISTEN tesra_changes");
            } catch (const DbError&) {
                c.reset();
                std::this_thread::sleep_for(kListenRetry);
                continue;
            }
            _wake();  // what was noted while no one listened
        }
        pollfd fd{PQsocket(c->handle()), POLLIN, 0};
        if (poll(&fd, 1, kListenPollMs) <= 0) continue;
        if (!PQconsumeInput(c->handle())) {
            c.reset();  // lost: connect again
            continue;
        }
        bool noted = false;
        // Takes every queued notification before waking, so a burst causes one call.
        while (PGnotify* n = PQnotifies(c->handle())) {
            noted = true;
            PQfreemem(n);
        }
        if (noted) _wake();
    }
}

} // namespace tesra::server::store
