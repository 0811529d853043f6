#pragma once
// The server's WebSocket connections, free of the transport. The session
// (server/Listener.cpp) performs the upgrade on a path that a hook claimed
// (Router::addWebSocket), then reads text messages and writes what the
// realtime side sends; the realtime side only sees this interface.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace tesra::server {

struct HttpRequest;

// One open connection. Thread-safe: send() and close() may be called from
// any thread; messages go out in the order of the send() calls.
class WebSocketConnection {
public:
    virtual ~WebSocketConnection() = default;
    // Queues a text message. Ignored once the connection is closing.
    virtual void send(std::string text) = 0;
    // Starts a normal close; onClose follows.
    virtual void close() = 0;
    // The peer's address, for log lines.
    virtual const std::string& remote() const = 0;
    // Bytes queued but not written yet (a slow reader's backlog).
    virtual size_t queuedBytes() const = 0;
};

// What the realtime side does with one connection. Both are called on a
// worker thread, one call at a time per connection; onClose comes once, last.
struct WebSocketHandlers {
    std::function<void(std::string_view text)> onText;
    std::function<void()> onClose;
};

// Called when an upgrade request reaches the hook's path, before the
// handshake. Returning nullopt refuses the upgrade (the client gets 400);
// otherwise the handshake completes and the handlers receive the
// connection's messages. The connection is valid until onClose returns.
using WebSocketHook =
    std::function<std::optional<WebSocketHandlers>(const HttpRequest& upgrade, std::shared_ptr<WebSocketConnection>)>;

// Incoming messages above this are a protocol error: the connection closes.
inline constexpr size_t kWebSocketMessageLimit = 256 * 1024;

} // namespace tesra::server
