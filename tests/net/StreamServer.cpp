/*
 * Accepts WebSocket connections, plain or TLS, on a single I/O thread and records the text frames
 * each one sends. The accept loop starts one coroutine per connection, which completes the
 * handshakes, joins the shared list and then reads, records and answers frames. Calls from the
 * test thread either take the mutex, for the list, the recorded frames and the options, or post
 * work to the I/O thread. Each connection's write queue is touched on that thread alone and so
 * needs no lock.
 */
#include "StreamServer.h"

#include <utility>  // boost/asio/awaitable.hpp uses std::exchange

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <nlohmann/json.hpp>

#include <deque>
#include <mutex>
#include <thread>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using asio::use_awaitable;

namespace {

// Hides the stream type, so plain and TLS connections can share one list.
struct Conn {
    virtual ~Conn() = default;
    virtual void write(std::string text) = 0;
    virtual void writeRaw(std::string bytes, bool andClose) = 0;
    virtual void close(int code) = 0;
    std::vector<std::string> frames;  // under the server's mutex
    bool frozen = false;
};

} // namespace

struct StreamServer::Impl {
    Options opt;
    asio::io_context ioc;
    ssl::context tls{ssl::context::tls_server};
    // Built on `ioc`, which must therefore be declared before it.
    tcp::acceptor acceptor{ioc};
    std::thread thread;
    mutable std::mutex m;
    // In order of completed handshake. Entries stay after a connection ends, so indexes do not
    // shift and old frames remain readable.
    std::vector<std::shared_ptr<Conn>> conns;
    bool secure = false;

    template <class WS>
    struct ConnOf : Conn, std::enable_shared_from_this<ConnOf<WS>> {
        Impl& server;
        WS ws;
        // While a write runs, its buffer points into the front element. A deque keeps that
        // reference valid when more is appended; a vector might not.
        std::deque<std::pair<std::string, int>> out;  // text, or raw (1) / raw and close (2)
        // Set while a write is in progress, since the stream takes one write at a time.
        bool writing = false;

        template <class... A>
        ConnOf(Impl& s, A&&... a) : server(s), ws(std::forward<A>(a)...) {}

        void write(std::string text) override { post(std::move(text), 0); }
        void writeRaw(std::string bytes, bool andClose) override { post(std::move(bytes), andClose ? 2 : 1); }
        void close(int code) override {
            // Does not go through `out`, so frames still queued there are not waited for.
            asio::post(server.ioc, [self = this->shared_from_this(), code] {
                self->ws.async_close(static_cast<websocket::close_code>(code), [self](beast::error_code) {});
            });
        }
        void post(std::string data, int kind) {
            // Moves the work to the I/O thread; the captured pointer keeps the connection alive
            // until then. If a write is running, its completion picks up the new entry.
            asio::post(server.ioc, [self = this->shared_from_this(), data = std::move(data), kind]() mutable {
                self->out.emplace_back(std::move(data), kind);
                if (!self->writing) self->next();
            });
        }
        // Writes the front entry, and its completion calls next() again. With two texts posted,
        // the first starts a write, the second just queues, and the second completion finds the
        // queue empty and clears `writing`.
        void next() {
            if (out.empty()) {
                writing = false;
                return;
            }
            writing = true;
            auto self = this->shared_from_this();
            auto& [data, kind] = out.front();
            auto done = [self](beast::error_code ec, std::size_t) {
                // Copied before pop_front() destroys the entry.
                const int k = self->out.front().second;
                self->out.pop_front();
                // Closes the TCP socket directly, with no WebSocket close frame, so the client
                // sees the connection break off.
                if (k == 2) beast::get_lowest_layer(self->ws).close();
                // After a failed write the rest of the queue is dropped, and `writing` is cleared
                // so that a later post can start again.
                if (ec) {
                    self->out.clear();
                    self->writing = false;
                    return;
                }
                self->next();
            };
            if (kind == 0) {
                ws.async_write(asio::buffer(data), done);
            } else {
                // Goes to the TCP layer, below both the WebSocket framing and TLS, so the bytes
                // arrive exactly as given.
                asio::async_write(beast::get_lowest_layer(ws), asio::buffer(data), done);
            }
        }

        // Takes its own reference: the frame keeps the connection alive.
        static asio::awaitable<void> run(std::shared_ptr<ConnOf> self) { co_await self->serve(self); }

        asio::awaitable<void> serve(std::shared_ptr<ConnOf> self) {
            // Decided at compile time, because the plain stream's next layer has no TLS handshake
            // to call.
            if constexpr (!std::is_same_v<WS, websocket::stream<beast::tcp_stream>>)
                co_await ws.next_layer().async_handshake(ssl::stream_base::server, use_awaitable);
            // 64 << 20 is 67,108,864 bytes (64 MiB); a larger message ends the read with an error.
            ws.read_message_max(64u << 20);
            co_await ws.async_accept(use_awaitable);
            ws.text(true);
            {
                // Joins the list after the handshakes, so a connection that fails them is not
                // counted.
                std::lock_guard lock(server.m);
                server.conns.push_back(self);
            }
            beast::flat_buffer buf;
            for (;;) {
                buf.clear();
                // A closed or broken connection throws here, which ends the coroutine; the list
                // still holds the connection and its frames.
                co_await ws.async_read(buf, use_awaitable);
                std::string text = beast::buffers_to_string(buf.data());
                bool answerSession, answerPings;
                {
                    std::lock_guard lock(server.m);
                    // A frozen connection goes on draining its socket but records and answers
                    // nothing, so the client sees it open and silent.
                    if (frozen) continue;
                    frames.push_back(text);
                    // Copied under the lock, so the parsing and the reply can run without it.
                    answerSession = server.opt.answerSession;
                    answerPings = server.opt.answerPings;
                }
                // With exceptions off, bad JSON gives a value that is not an object: the frame
                // stays recorded but gets no answer.
                auto j = nlohmann::json::parse(text, nullptr, false);
                if (!j.is_object()) continue;
                const std::string cha = j.value("_cha", "");
                const auto pay = j.value("_pay", nlohmann::json::object());
                // value() throws on anything but an object, hence the check.
                const std::string intent = pay.is_object() ? pay.value("_int", "") : "";
                if (cha == "_ses" && answerSession) {
                    // The reply carries the configured id whatever id was asked for. `sessionPay`
                    // is parsed so that it nests as JSON, not as a string.
                    nlohmann::json reply = {{"_cha", "_ses"},
                                            {"_pay", {{"_int", "_ses"}, {"_ses", server.opt.sessionId}, {"_pay", nlohmann::json::parse(server.opt.sessionPay)}}}};
                    write(reply.dump());
                } else if (cha == "_hbt" && intent == "_pin" && answerPings) {
                    write(R"({"_cha":"_hbt","_pay":{"_int":"_pon"}})");
                }
            }
        }
    };

    asio::awaitable<void> acceptLoop() {
        for (;;) {
            tcp::socket sock = co_await acceptor.async_accept(use_awaitable);
            if (secure) {
                using WS = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;
                // Must be owned by a shared_ptr before use, since writes and closes call
                // shared_from_this().
                auto c = std::make_shared<ConnOf<WS>>(*this, std::move(sock), tls);
                asio::co_spawn(ioc, ConnOf<WS>::run(c), asio::detached);
            } else {
                using WS = websocket::stream<beast::tcp_stream>;
                auto c = std::make_shared<ConnOf<WS>>(*this, std::move(sock));
                asio::co_spawn(ioc, ConnOf<WS>::run(c), asio::detached);
            }
        }
    }

    // Returns an owning copy, so the caller can use the connection after the lock is released.
    std::shared_ptr<Conn> newest() const {
        std::lock_guard lock(m);
        return conns.empty() ? nullptr : conns.back();
    }
};

StreamServer::StreamServer() : StreamServer(Options{}) {}

StreamServer::StreamServer(Options options) : _impl(std::make_unique<Impl>()) {
    Impl& i = *_impl;
    i.opt = std::move(options);
    i.secure = !i.opt.certPem.empty();
    if (i.secure) {
        i.tls.use_certificate_chain(asio::buffer(i.opt.certPem));
        i.tls.use_private_key(asio::buffer(i.opt.keyPem), ssl::context::pem);
    }
    // Port 0 lets the system choose a free port, which port() reads back.
    tcp::endpoint ep(asio::ip::make_address("127.0.0.1"), 0);
    i.acceptor.open(ep.protocol());
    i.acceptor.set_option(asio::socket_base::reuse_address(true));
    i.acceptor.bind(ep);
    i.acceptor.listen();
    // Queued before the thread starts, because run() returns at once when there is no work.
    asio::co_spawn(i.ioc, i.acceptLoop(), asio::detached);
    i.thread = std::thread([&i] { i.ioc.run(); });
}

StreamServer::~StreamServer() {
    // stop() makes run() return although reads are still pending. The join must come before the
    // list is cleared, so that the I/O thread is no longer using it.
    _impl->ioc.stop();
    _impl->thread.join();
    std::lock_guard lock(_impl->m);
    _impl->conns.clear();
}

int StreamServer::port() const { return _impl->acceptor.local_endpoint().port(); }

std::string StreamServer::url() const {
    return std::string(_impl->secure ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(port()) + "/stream";
}

int StreamServer::connections() const {
    std::lock_guard lock(_impl->m);
    return static_cast<int>(_impl->conns.size());
}

std::vector<std::string> StreamServer::received(int conn) const {
    std::lock_guard lock(_impl->m);
    // A connection that does not exist yet gives an empty list, so tests can poll for it.
    if (conn < 0 || conn >= static_cast<int>(_impl->conns.size())) return {};
    return _impl->conns[static_cast<std::size_t>(conn)]->frames;
}

std::vector<std::string> StreamServer::received() const {
    std::lock_guard lock(_impl->m);
    std::vector<std::string> all;
    // Grouped by connection, not by arrival time across connections.
    for (const auto& c : _impl->conns) all.insert(all.end(), c->frames.begin(), c->frames.end());
    return all;
}

void StreamServer::send(const std::string& text) {
    // With no connection yet, the text is dropped.
    if (auto c = _impl->newest()) c->write(text);
}
void StreamServer::sendRaw(std::string bytes, bool andClose) {
    if (auto c = _impl->newest()) c->writeRaw(std::move(bytes), andClose);
}
void StreamServer::close(int code) {
    if (auto c = _impl->newest()) c->close(code);
}
void StreamServer::freeze() {
    std::lock_guard lock(_impl->m);
    // Affects the newest connection alone; a later one starts unfrozen.
    if (!_impl->conns.empty()) _impl->conns.back()->frozen = true;
}
void StreamServer::setAnswerPings(bool on) {
    std::lock_guard lock(_impl->m);
    // Shared by the open connections too, and applied from the next frame read.
    _impl->opt.answerPings = on;
}
void StreamServer::setAnswerSession(bool on) {
    std::lock_guard lock(_impl->m);
    _impl->opt.answerSession = on;
}
