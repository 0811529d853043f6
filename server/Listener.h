#pragma once
// The network side of the server: listens on one address, speaks HTTP/1.1
// (and WebSocket on the paths the router gives a hook) over plain TCP or,
// with a certificate, TLS, and runs the router's handlers on a pool of
// worker threads. Every connection's work runs on its own strand.
//
// Stopping (stop(), SIGINT or SIGTERM while run() runs): the listener closes,
// idle connections close, requests under way are answered first, WebSocket
// connections get a close frame; run() returns when all are done.

#include <cstdint>
#include <memory>
#include <string>

namespace tesra::server {

class Router;

struct ListenConfig {
    std::string host = "127.0.0.1";
    uint16_t port = 8787;  // 0: an ephemeral port (see Listener::port)
    int threads = 4;
    std::string tlsCert;   // PEM files; both or neither
    std::string tlsKey;
};

class Listener {
public:
    // Binds the address (throws std::runtime_error when it cannot).
    Listener(const ListenConfig& config, const Router& router);
    ~Listener();
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    // The bound port.
    uint16_t port() const;

    // Serves on config.threads threads (the caller's among them) until
    // stopped. With `handleSignals`, SIGINT and SIGTERM stop it.
    void run(bool handleSignals);
    // Thread-safe; returns at once (run() returns once the work is done).
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace tesra::server
