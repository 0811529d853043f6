/*
 * Starts a server as a child process in a temporary folder and drives it with blocking requests.
 * ServerProcess forks, passes a database and a port file inside its ScratchDir, and polls that
 * file until the port is known; clients then connect to it on 127.0.0.1. An HttpConn carries one
 * request at a time, so parallel load takes one per thread.
 */
#pragma once
// The load clients of the server's benchmarks: a scratch folder, a
// tesra-server child process on SQLite, a keep-alive HTTP connection, and
// the account update a sync carries.

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

namespace tesra::bench {

namespace fs = std::filesystem;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ws = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

class ScratchDir {
public:
    ScratchDir() {
        std::string tmpl = (fs::temp_directory_path() / "tesra-bench-server-XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so it needs a writable string, and path is set
        // only afterwards.
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
        path = tmpl;
    }
    ~ScratchDir() { fs::remove_all(path); }
    fs::path path;
};

// A tesra-server child process on an ephemeral loopback port.
// The tesra-server the load runs against: $TESRA_BENCH_SERVER when set (to
// compare another build's in the same session), else this build's.
inline std::string serverBinary() {
    const char* other = std::getenv("TESRA_BENCH_SERVER");
    return other && *other ? other : TESRA_SERVER_BIN;
}

class ServerProcess {
public:
    ServerProcess() {
        const fs::path portFile = dir.path / "port";
        const std::string db = (dir.path / "server.sqlite").string();
        _pid = fork();
        if (_pid == 0) {
            const std::string pf = portFile.string();
            const std::string bin = serverBinary();
            execl(bin.c_str(), bin.c_str(), "--db", db.c_str(), "--listen", "127.0.0.1:0", "--port-file",
                  pf.c_str(), "--quiet", static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit skips the exit handlers and stdio buffers
            // inherited from the parent.
            _exit(127);
        }
        // Up to 500 tries 20 ms apart, about 10 s; a missing or empty file leaves port at 0 and
        // the loop goes on.
        for (int i = 0; i < 500 && port == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            std::ifstream in(portFile);
            in >> port;
        }
        if (port == 0) throw std::runtime_error("tesra-server did not start");
    }
    ~ServerProcess() {
        ::kill(_pid, SIGTERM);
        int status = 0;
        // Waiting reaps the child and lets it finish with its files before dir, destroyed after
        // this body, is removed.
        waitpid(_pid, &status, 0);
    }
    // Resident memory of the server process, in bytes.
    long rssBytes() const {
        // The value is in kB: "VmRSS: 2048 kB" yields 2048 * 1024 = 2097152. A result of 0 means
        // no such line was found.
        std::ifstream in("/proc/" + std::to_string(_pid) + "/status");
        for (std::string line; std::getline(in, line);)
            if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) * 1024;
        return 0;
    }
    ScratchDir dir;
    uint16_t port = 0;

private:
    pid_t _pid = -1;
};

// One keep-alive HTTP connection.
class HttpConn {
public:
    explicit HttpConn(uint16_t port) : _stream(_io) {
        _stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    }
    int request(http::verb verb, const std::string& target, const std::string& body) {
        http::request<http::string_body> req{verb, target, 11};
        req.set(http::field::host, "127.0.0.1");
        req.set(http::field::content_type, "application/json");
        req.keep_alive(true);
        req.body() = body;
        req.prepare_payload();
        http::write(_stream, req);
        http::response<http::string_body> res;
        _buffer.clear();
        http::read(_stream, _buffer, res);
        return static_cast<int>(res.result_int());
    }

private:
    // Declared before _stream, which is built on it and must be destroyed first.
    asio::io_context _io;
    beast::tcp_stream _stream;
    beast::flat_buffer _buffer;
};

inline std::string guid(std::mt19937_64& rng) {
    static const char* a = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string s;
    for (int i = 0; i < 21; ++i) s.push_back(a[rng() % 64]);
    // 'A' has the value 0, so the 22 characters read as base64url of 16 bytes: 21 * 6 = 126 random
    // bits and 2 zero bits.
    s.push_back('A');
    return s;
}

// Sorts the caller's vector in place. With 10 values, p = 0.50 picks index 5, and p = 1.0 would
// give 10, which is held at 9.
inline double percentile(std::vector<double>& v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// The account update each syncdoc carries.
inline std::string syncBody(int i) {
    // For i = 7 the level is 7 and the gold 107, so successive updates carry different values.
    return nlohmann::json{{"doc", {{"progression.level", i}, {"funds.gold", 100 + i}}}, {"op", "update"}}.dump();
}

} // namespace tesra::bench
