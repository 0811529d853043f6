#pragma once
// Pellix::WebSocket — the realtime connection as the protocol sees it: one
// object, main thread only.
//
//   WebSocket ws("https://host/stream");      // connects to wss://host/stream
//   ws.connect([](const std::optional<std::string>& msg) { ... },   // nullopt: the end
//              [](bool ok) { ... }, 5.0);
//
// connect() starts a QueuedWebSocket and checks every 0.1 s (wall clock of
// engine::Clock) whether it opened, failed, or the time-out passed; then the
// completion callback runs once. While open, each frame (the per-frame bus,
// core/FrameBus.h) hands over at most one received message, in order; when
// the socket fails, is closed or a send finds it dead, the response callback
// receives nullopt once and the connection has ended. connect() may be called
// again after a failed attempt (same id); after an open one ends the protocol
// makes a new object. The callbacks may destroy this object.

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace Pellix {

class QueuedWebSocket;

class WebSocket {
public:
    using ResponseCallback = std::function<void(const std::optional<std::string>&)>;
    using CompletionCallback = std::function<void(bool)>;

    explicit WebSocket(std::string url);
    ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    void connect(ResponseCallback responseCallback, CompletionCallback completionCallback,
                 double connectTimeoutSeconds);
    void send(const std::string& data);
    void close();

    bool connected() const;
    // The current socket's error text; empty when there is none.
    std::string error() const;
    const std::string& url() const { return _url; }
    const std::string& id() const { return _id; }
    // The close code the server sent on the current or last socket; 0: none.
    int closeCode() const { return _closeCode; }
    // Received messages not yet handed over.
    std::size_t queued() const;

private:
    enum class Phase { Idle, Waiting, Listening };
    void _step(const std::string&);
    void _waitStep();
    void _listenStep();
    void _drop();
    void _follow(bool on);

    std::unique_ptr<QueuedWebSocket> webSocket;
    std::string _url;
    std::string _id;
    ResponseCallback responseCallback;
    CompletionCallback completionCallback;
    double connectTimeout = 5.0;
    Phase _phase = Phase::Idle;
    double _waitStart = 0;
    double _nextPoll = 0;
    bool _following = false;
    // Cleared when this object goes, so a frame's firing that still holds
    // the step in its snapshot calls nothing.
    std::shared_ptr<WebSocket*> _self;
    int _closeCode = 0;
    std::string _lastFailure;
};

} // namespace Pellix
