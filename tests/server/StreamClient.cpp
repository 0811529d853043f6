/*
 * Drives one WebSocket connection from a test through blocking calls. Frames are JSON objects with
 * the channel in "_cha" and the content in "_pay"; waitFor reads them one by one through readText
 * and drops those that do not match, so a test must wait for frames in the order they arrive.
 * Handlers run only inside readText. After a read that fails or times out, _closed is set and
 * every later read returns nothing at once.
 */
#include "tests/server/StreamClient.h"

#include <stdexcept>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ws = beast::websocket;
using tcp = asio::ip::tcp;

// The socket is built from io, so io must be declared first; it is then also destroyed last.
struct StreamClient::Impl {
    asio::io_context io;
    ws::stream<beast::tcp_stream> socket{io};
    beast::flat_buffer buffer;
};

// Connects and shakes hands before returning, and throws if either fails.
StreamClient::StreamClient(uint16_t port, const std::string& path) : _impl(std::make_unique<Impl>()) {
    auto& s = _impl->socket;
    beast::get_lowest_layer(s).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    s.handshake("127.0.0.1:" + std::to_string(port), path);
    s.text(true);
}

StreamClient::~StreamClient() {
    beast::error_code ec;
    // The overload with an error code keeps a failed close from throwing out of the destructor.
    if (!_closed) _impl->socket.close(ws::close_code::normal, ec);
}

void StreamClient::sendText(const std::string& text) { _impl->socket.write(asio::buffer(text)); }

void StreamClient::send(const std::string& channel, const nlohmann::json& payload) {
    sendText(nlohmann::json{{"_cha", channel}, {"_pay", payload}}.dump());
}

std::optional<std::string> StreamClient::readText(std::chrono::milliseconds timeout) {
    if (_closed) return std::nullopt;
    auto& s = _impl->socket;
    std::optional<std::string> out;
    bool done = false;
    _impl->buffer.clear();
    s.async_read(_impl->buffer, [&](beast::error_code ec, size_t) {
        done = true;
        if (ec) {
            _closed = true;
            return;
        }
        out = beast::buffers_to_string(_impl->buffer.data());
    });
    // An io_context that ran out of work stays stopped, and without the restart run_for would
    // return at once on the second read.
    _impl->io.restart();
    _impl->io.run_for(timeout);
    if (!done) {
        // Time-out: stop the read and let its handler run.
        beast::get_lowest_layer(s).cancel();
        _impl->io.restart();
        // The handler writes to local variables by reference, so it has to finish before this
        // function returns.
        _impl->io.run();
        _closed = true;  // a cancelled read leaves the stream unusable
        return std::nullopt;
    }
    return out;
}

std::optional<nlohmann::json> StreamClient::waitFor(const std::string& channel, const std::string& intent,
                                                    std::chrono::milliseconds timeout) {
    // The deadline is fixed once for all frames: with a timeout of 2 s and an unrelated frame
    // after 1.5 s, the next read gets about 500 ms.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const auto text = readText(left);
        if (!text) return std::nullopt;
        // Parsing without exceptions turns broken text into a value that is no object, so such a
        // frame is skipped.
        auto frame = nlohmann::json::parse(*text, nullptr, false);
        if (!frame.is_object() || frame.value("_cha", "") != channel) continue;
        const auto& pay = frame["_pay"];
        // An empty intent accepts any frame of the channel, and one without "_pay" then yields a
        // JSON null.
        if (intent.empty() || (pay.is_object() && pay.value("_int", "") == intent)) return pay;
    }
    return std::nullopt;
}

// Returns the session id from the server's reply, which callers should use instead of the one they
// passed.
std::string StreamClient::openSession(const std::string& sessionId, const nlohmann::json& resume) {
    send("_ses", {{"_int", "_ses"}, {"_ses", sessionId}, {"_pay", resume}});
    auto reply = waitFor("_ses", "_ses");
    if (!reply) throw std::runtime_error("no session reply");
    return (*reply)["_ses"].get<std::string>();
}
