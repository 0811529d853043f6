#pragma once
// A blocking /stream client for the server's tests: connects to a server on
// loopback, sends text frames and reads them back with a time-out.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class StreamClient {
public:
    explicit StreamClient(uint16_t port, const std::string& path = "/stream");
    ~StreamClient();

    void sendText(const std::string& text);
    // {"_cha": channel, "_pay": payload}.
    void send(const std::string& channel, const nlohmann::json& payload);
    // The next frame's text, or nullopt when the connection ended or none
    // arrived in time (after a time-out the client is closed).
    std::optional<std::string> readText(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
    // The next frame on `channel` whose "_pay" "_int" is `intent` (other
    // frames are skipped), or nullopt.
    std::optional<nlohmann::json> waitFor(const std::string& channel, const std::string& intent,
                                          std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));
    // Whether the server closed the connection.
    bool closed() const { return _closed; }

    // Sends the session request and returns the resolved session id.
    std::string openSession(const std::string& sessionId = "",
                            const nlohmann::json& resume = nlohmann::json::object());

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
    bool _closed = false;
};
