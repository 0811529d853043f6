#pragma once
// A real tesra-server for one test: its own process on 127.0.0.1 with an
// ephemeral port and its own database (TestDatabase.h: SQLite in a temporary
// folder, or a fresh PostgreSQL database).
//
//   engine::testing::TestServer srv;
//   srv.start();                                  // waits until it answers
//   auto r = srv.put("/api/clientdata/syncdoc?...", body);
//   srv.admin({"versions", "set", "--min", "3"}); // tesra-server admin --db <its db> ...
//   srv.stop();                                   // SIGTERM, waits for the exit
//   srv.start();                                  // same port, same database
//   srv.kill();                                   // SIGKILL
//   TestServer peer(srv.db());                    // another process on the same database
//
// The binary is the build's tesra-server (CMake passes its path). The
// server's log lines go to a file in the folder (log()). The destructor
// kills a server still running.

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/support/HttpClient.h"
#include "tests/support/TempDir.h"

namespace engine::testing {

class TestServer {
public:
    TestServer();
    // A server on an existing database (another process of a deployment on
    // one PostgreSQL database).
    explicit TestServer(std::string db);
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    // Starts the server (with `extraArgs` after the standard ones) and waits
    // until GET /health answers (with "--tls-cert" among them, only until it
    // listens). The first start takes an ephemeral port;
    // later ones reuse it and the database. Throws when it does not come up.
    void start(const std::vector<std::string>& extraArgs = {});
    // SIGTERM and wait; returns the exit code (-signal when a signal ended it).
    int stop();
    // SIGKILL and reap.
    void kill();
    bool running() const { return _pid > 0; }

    uint16_t port() const { return _port; }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(_port); }
    // Its --db: the SQLite file, or the PostgreSQL URL.
    const std::string& db() const { return _db; }
    // The SQLite file (for the checks that look into one).
    std::filesystem::path dbFile() const { return _dir / "server.sqlite"; }
    const std::filesystem::path& dir() const { return _dir.path(); }
    // Everything the server has logged so far (all its runs).
    std::string log() const;

    struct AdminResult {
        int exitCode = -1;
        std::string output;  // stdout and stderr together
    };
    // Runs `tesra-server admin --db <db()> args...` to its end.
    AdminResult admin(const std::vector<std::string>& args) const;

    HttpReply put(const std::string& target, const std::string& body = {}) const {
        return httpRequest(_port, "PUT", target, body);
    }
    HttpReply post(const std::string& target, const std::string& body = {}) const {
        return httpRequest(_port, "POST", target, body);
    }
    HttpReply get(const std::string& target) const { return httpRequest(_port, "GET", target); }

    static std::string binary();

private:
    int reap();

    TempDir _dir{"server"};
    std::string _db;
    pid_t _pid = -1;
    uint16_t _port = 0;
};

} // namespace engine::testing
