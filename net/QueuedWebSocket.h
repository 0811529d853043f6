#pragma once
// Pellix::QueuedWebSocket — one WebSocket client connection on an I/O thread
// of its own, seen from the main thread as a few flags and a queue.
//
// ConnectAsync() starts the thread: name resolution, TCP, for "wss" TLS with
// the peer's certificate verified against the system's CAs and its host name
// (or IP address) checked, then the WebSocket handshake, each within the wait
// time. Every received message is queued as bytes (a locked FIFO that Recv()
// drains); `connected` goes true once at the open and never back; `error`
// holds the first failure's text (the server's close, a read or write
// failure, a message over MAX_MESSAGE_BYTES) and is never cleared.
//
// Nothing here waits on the network: Send() and Close() hand the work to the
// I/O thread. A dropped object closes its connection (a close frame, then the
// socket, within the wait time) and its thread is joined once it has ended;
// the last ones are joined, their sockets shut at once, when the process
// exits.

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace Pellix {

class QueuedWebSocket {
public:
    // A frame above this size ends the connection (close code 1009).
    static constexpr std::size_t MAX_MESSAGE_BYTES = 4u << 20;

    // `url` must be ws:// or wss://; otherwise std::invalid_argument with
    // "Unsupported protocol: " and the scheme.
    QueuedWebSocket(std::string url, double waitTimeSeconds);
    ~QueuedWebSocket();
    QueuedWebSocket(const QueuedWebSocket&) = delete;
    QueuedWebSocket& operator=(const QueuedWebSocket&) = delete;

    void ConnectAsync();
    // Queued for the I/O thread; frames before the open wait for it.
    void Send(std::string bytes);
    void SendString(std::string_view text) { Send(std::string(text)); }
    // The oldest received message, or nullopt.
    std::optional<std::string> Recv();
    std::optional<std::string> RecvString() { return Recv(); }
    void Close();
    // Sends a WebSocket ping; false when not connected.
    bool Ping();

    std::optional<std::string> error() const;
    bool connected() const;
    // The close code the server sent (1000, 1001, ...), 0 while there was none.
    int closeCode() const;
    std::size_t queued() const;

    // The CA certificates (a PEM file) wss peers are verified against in
    // place of the system's (a local server with its own certificate); empty:
    // the system's. Verification is never switched off.
    static void setCaFile(std::string pemPath);

    struct Impl;

private:
    std::shared_ptr<Impl> _impl;
};

} // namespace Pellix
