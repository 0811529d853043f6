#pragma once
// The store's database on a PostgreSQL server (libpq), shared by every
// server process of a deployment. Named by a libpq connection URL:
//   postgresql://USER@HOST:PORT/DBNAME   (the password best comes from
//   ~/.pgpass or PGPASSFILE, not the command line)
//
// Connections are pooled; each prepares a statement text once and keeps it.
// A Read is a REPEATABLE READ, READ ONLY transaction. A Write is a
// transaction that first takes transaction-scoped advisory locks known to
// all processes: a unit that names no account takes the deployment's lock
// alone, so such units run one after another across the whole deployment,
// as they do on SQLite's single writer (the same read-then-write code stays
// correct, and the change log's sequence numbers become visible in their
// order: a watcher that reads past the last number it saw never skips one
// that commits late). A unit of one account shares the deployment's lock
// with the units of other accounts and takes its account's own lock (a
// hash of the account id) alone: units of different accounts commit side by
// side, those of one account one after another, and none runs beside a unit
// that names no account.
//
// The change log's rows raise a notification on channel "tesra_changes"
// (a trigger from the migrations); onChangesNoted() listens for it on a
// connection of its own, so a change made through one process wakes the
// watchers of all.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/store/Db.h"

namespace tesra::server::store {

class PgConnection;

// "PostgreSQL database tesra on 127.0.0.1:5432 as tesra": the URL without
// its password.
std::string describePgUrl(const std::string& url);

class PgDb : public Db {
public:
    // Connects once to check the URL. Throws DbError.
    explicit PgDb(std::string url);
    ~PgDb() override;
    PgDb(const PgDb&) = delete;
    PgDb& operator=(const PgDb&) = delete;

    Engine engine() const override { return Engine::Postgres; }
    void onChangesNoted(std::function<void()> wake) override;

protected:
    std::unique_ptr<ReadTx> beginRead() override;
    std::unique_ptr<WriteTx> beginWrite(std::string_view account) override;

private:
    class PgRead;
    class PgWrite;
    std::unique_ptr<PgConnection> take();
    void giveBack(std::unique_ptr<PgConnection> c);
    void listen();
    void stopListening();

    std::string _url;
    std::mutex _poolMutex;
    std::vector<std::unique_ptr<PgConnection>> _idle;

    std::function<void()> _wake;  // set before the listener starts, cleared after it stops
    std::atomic<bool> _stopListening{false};
    std::thread _listener;
};

} // namespace tesra::server::store
