#pragma once
// A small WebSocket server on 127.0.0.1 with an ephemeral port, for staging
// what a real game server would rarely do: silence, a half-open socket,
// frames that are not JSON, huge frames, a close in the middle of a message,
// a certificate for another host. It answers the protocol's session request
// and pings unless told not to. One I/O thread; every call is thread-safe.

#include <memory>
#include <string>
#include <vector>

class StreamServer {
public:
    struct Options {
        std::string certPem = {};  // with keyPem: wss
        std::string keyPem = {};
        bool answerSession = true;    // reply to "_ses" requests with a session
        bool answerPings = true;      // reply to "_hbt" pings
        std::string sessionId = "S1";
        std::string sessionPay = "{}";  // the resume data of the session reply (JSON)
    };

    StreamServer();
    explicit StreamServer(Options options);
    ~StreamServer();

    int port() const;
    // ws://127.0.0.1:PORT/stream (wss:// with a certificate).
    std::string url() const;
    // Connections accepted (WebSocket handshakes completed).
    int connections() const;
    // Frames received on connection `conn` (0-based), in order.
    std::vector<std::string> received(int conn) const;
    // Frames received on every connection.
    std::vector<std::string> received() const;

    // To the newest connection.
    void send(const std::string& text);
    // Raw bytes on the newest connection's socket, then the socket is shut
    // (with `andClose`).
    void sendRaw(std::string bytes, bool andClose);
    void close(int code);
    // Keeps the newest socket open but reads and answers nothing more.
    void freeze();
    void setAnswerPings(bool on);
    void setAnswerSession(bool on);

    struct Impl;

private:
    std::unique_ptr<Impl> _impl;
};

