/*
 * Accepts TCP connections, with TLS when configured, and takes each through a loop of reading a
 * request, routing it and writing the answer. A connection that asks for an upgrade on a WebSocket
 * route hands its stream to a WebSocket session instead. Sessions are kept alive by the shared
 * pointers in their pending handlers; the registry holds weak ones, just so that a stop can find
 * them. A stop closes the acceptor, lets busy connections finish and cuts off the rest after a
 * grace period.
 */
#include "server/Listener.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <unordered_map>
#include <utility>  // before Asio: its headers use std::exchange
#include <vector>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "server/Http.h"
#include "server/Router.h"
#include "server/ServerLog.h"

namespace tesra::server {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// A request's headers must arrive within this, and its body too.
constexpr auto kReadTimeout = std::chrono::seconds(30);
// Bounds the writing of one HTTP response; an open WebSocket uses the timeouts of its own stream.
constexpr auto kWriteTimeout = std::chrono::seconds(30);
constexpr uint32_t kHeaderLimit = 16 * 1024;
// What an answered error reads and drops of a body it refused.
constexpr size_t kDrainLimit = 64 * 1024 * 1024;
// A limit for the whole drain, not for a single read.
constexpr auto kDrainTime = std::chrono::seconds(5);
// After stop(), connections still busy are cut off after this.
constexpr auto kStopGrace = std::chrono::seconds(10);

// What the listener can ask of every live connection.
class Connection {
public:
    virtual ~Connection() = default;
    // Closes the connection once the request under way (if any) is answered.
    virtual void shutdown() = 0;
    // Closes it at once.
    virtual void cut() = 0;
};

// The live connections, keyed by address. It has a mutex because sessions on different worker
// threads add and remove themselves while a stop walks the map.
class Registry {
public:
    void add(Connection* c, std::weak_ptr<Connection> w) {
        std::lock_guard lock(_mutex);
        _live[c] = std::move(w);
    }
    void remove(Connection* c) {
        std::lock_guard lock(_mutex);
        // Removing an absent entry does nothing, so a session can call this when it ends and again
        // from its destructor.
        _live.erase(c);
    }
    // Hands out strong pointers, so the caller can use the connections after the lock is released
    // and none of them vanishes meanwhile. Entries whose session is already being destroyed are
    // skipped.
    std::vector<std::shared_ptr<Connection>> all() {
        std::lock_guard lock(_mutex);
        std::vector<std::shared_ptr<Connection>> out;
        for (auto& [p, w] : _live)
            if (auto s = w.lock()) out.push_back(std::move(s));
        return out;
    }

private:
    std::mutex _mutex;
    std::unordered_map<Connection*, std::weak_ptr<Connection>> _live;
};

// What the sessions share. They hold it by reference, so it must outlive them. The flag is atomic
// because the first context sets it while the workers read it.
struct Shared {
    explicit Shared(const Router& r) : router(r) {}
    const Router& router;
    Registry registry;
    std::atomic<bool> stopping{false};
};

std::string_view sv(beast::string_view s) { return {s.data(), s.size()}; }

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Writes a line such as "GET /health 200 1.3 ms", where the time runs from `start` to this call.
// The callers pass the path without its query, so query values stay out of the log.
void logRequest(std::string_view method, std::string_view path, int status, Clock::time_point start) {
    char ms[32];
    std::snprintf(ms, sizeof ms, "%.1f", millisSince(start));
    std::string line;
    line.append(method).append(" ").append(path).append(" ").append(std::to_string(status)).append(" ").append(ms);
    line.append(" ms");
    log::info(line);
}

// Copies the parsed message into the transport-free form. When a header name is repeated, emplace
// keeps the first value.
HttpRequest toRequest(const http::request<http::string_body>& req, const std::string& remote) {
    HttpRequest r;
    r.method = std::string(req.method_string());
    r.target = std::string(req.target());
    r.remote = remote;
    for (const auto& f : req) {
        std::string name(f.name_string());
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which a plain char above 127 can be.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        r.headers.emplace(std::move(name), std::string(f.value()));
    }
    r.body = req.body();
    parseTarget(r);  // may throw BadRequest
    return r;
}

// Uses the error code form, since the peer may already be gone; "?" then stands in for the address
// and no exception leaves the accept handler.
std::string remoteOf(const tcp::socket& s) {
    beast::error_code ec;
    auto ep = s.remote_endpoint(ec);
    if (ec) return "?";
    return ep.address().to_string() + ":" + std::to_string(ep.port());
}

// ---------------------------------------------------------------- WebSocket

template <class Stream>
class WsSession : public WebSocketConnection,
                  public Connection,
                  public std::enable_shared_from_this<WsSession<Stream>> {
public:
    // Takes over the stream of an HttpSession. The session becomes open once the handshake is
    // done, is closing from the first close request on, and is finished when the socket is given
    // up. Messages sent before it is open wait in the queue.
    WsSession(Stream&& stream, Shared& shared, std::string remote)
        : _ws(std::move(stream)), _shared(shared), _remote(std::move(remote)) {}
    ~WsSession() override { _shared.registry.remove(this); }

    // Registers the session, asks the hook for handlers and then accepts the handshake. The hook
    // already receives the session and may send to it; those messages are written as soon as the
    // accept completes.
    void start(http::request<http::string_body> req, const HttpRequest& request, const WebSocketHook& hook,
               Clock::time_point began) {
        auto self = this->shared_from_this();
        _shared.registry.add(this, self);
        auto handlers = hook(request, self);
        if (!handlers) {
            refuse(std::move(req), request.path, began);
            return;
        }
        _handlers = std::move(*handlers);
        _ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        // A longer message makes the read fail, which ends the session through finish().
        _ws.read_message_max(kWebSocketMessageLimit);
        _ws.text(true);
        // Turns off the deadline that HttpSession set for reading the request; it would otherwise
        // end the open connection, whose timeouts the WebSocket stream now handles.
        beast::get_lowest_layer(_ws).expires_never();
        // Copied because `request` belongs to the caller and is gone when the handshake completes.
        const std::string path = request.path;
        _ws.async_accept(req, [self, path, began](beast::error_code ec) {
            logRequest("GET", path, ec ? 400 : 101, began);
            if (ec) return self->finish();
            self->_open = true;
            // A stop that came during the handshake could not close the session, as it was not
            // open yet, so the flag is tested again here.
            if (self->_shared.stopping) return self->close();
            self->writeNext();
            self->readNext();
        });
    }

    void send(std::string text) override {
        // Counted before the post, so that a sender who looks at queuedBytes() right away sees its
        // own message.
        _queued += text.size();
        net::post(_ws.get_executor(), [self = this->shared_from_this(), t = std::move(text)]() mutable {
            if (self->_closing || self->_finished) {
                self->_queued -= t.size();
                return;
            }
            self->_out.push_back(std::move(t));
            // The message being written stays at the front of the queue. A size of 1 thus means
            // that nothing was waiting and a write must be started; with 2 or more, the completion
            // of the write under way goes on to the next.
            if (self->_out.size() == 1) self->writeNext();
        });
    }

    // May be called from another thread: like send(), it posts its work to the connection's own
    // context, where the flags are used without a lock.
    void close() override {
        net::post(_ws.get_executor(), [self = this->shared_from_this()] { self->startClose(); });
    }

    const std::string& remote() const override { return _remote; }
    size_t queuedBytes() const override { return _queued.load(); }

    void shutdown() override { close(); }
    void cut() override {
        net::post(_ws.get_executor(), [self = this->shared_from_this()] {
            beast::error_code ec;
            // Skips the closing handshake. Pending reads and writes complete with an error, and
            // that brings the session to finish().
            beast::get_lowest_layer(self->_ws).socket().close(ec);
        });
    }

private:
    // Answers as plain HTTP on the layer below, since no WebSocket handshake has taken place. The
    // response is held by a shared pointer in the handler because the write uses it until it
    // completes.
    void refuse(http::request<http::string_body> req, const std::string& path, Clock::time_point began) {
        auto res = std::make_shared<http::response<http::string_body>>(http::status::bad_request, req.version());
        res->set(http::field::content_type, "application/json");
        res->body() = HttpResponse::error(400, "upgrade refused").body;
        res->keep_alive(false);
        res->prepare_payload();
        logRequest("GET", path, 400, began);
        http::async_write(_ws.next_layer(), *res, [self = this->shared_from_this(), res](beast::error_code, size_t) {
            beast::error_code ec;
            beast::get_lowest_layer(self->_ws).socket().shutdown(tcp::socket::shutdown_both, ec);
        });
    }

    // Keeps one read pending at a time: each completion handles its message and starts the next
    // read. An error, which includes the peer's close, ends the chain.
    void readNext() {
        _ws.async_read(_in, [self = this->shared_from_this()](beast::error_code ec, size_t) {
            if (ec) return self->finish();
            if (self->_handlers.onText) {
                // A flat buffer is contiguous, so the whole message can be seen through one view.
                // The view is valid until the consume below, and a handler that needs the text for
                // longer must copy it.
                const auto data = self->_in.cdata();
                const std::string_view text(static_cast<const char*>(data.data()), data.size());
                try {
                    self->_handlers.onText(text);
                } catch (const std::exception& e) {
                    // A failing handler costs its message and not the connection; reading goes on.
                    log::warning(std::string("websocket message handler: ") + e.what());
                }
            }
            self->_in.consume(self->_in.size());
            self->readNext();
        });
    }

    // Starts the next write if none is under way. The stream allows one write at a time, and a
    // write before the handshake is complete would fail, hence the tests.
    void writeNext() {
        if (!_open || _writing || _out.empty() || _finished) return;
        _writing = true;
        // The buffer refers to the front string in place. Appending to a deque does not move its
        // elements, so send() may add messages during the write, but the front must stay until the
        // completion.
        _ws.async_write(net::buffer(_out.front()), [self = this->shared_from_this()](beast::error_code ec, size_t) {
            self->_writing = false;
            self->_queued -= self->_out.front().size();
            self->_out.pop_front();
            if (self->_finished) {
                self->_out.clear();
                self->_queued = 0;
                return;
            }
            if (ec) return self->finish();
            // While closing, the messages already queued are still written one by one, and the
            // close frame follows when the queue is empty.
            if (self->_closing && self->_out.empty()) return self->startClose();
            self->writeNext();
        });
    }

    // Can be reached more than once, from close() and from the completion of a write. _closing
    // stops new messages from being queued, and _closeSent keeps the close frame to one.
    void startClose() {
        _closing = true;
        if (!_open || _finished || _closeSent) return;
        if (_writing) return;  // the write's completion comes back here
        _closeSent = true;
        _ws.async_close(websocket::close_code::going_away,
                        [self = this->shared_from_this()](beast::error_code) { self->finish(); });
    }

    // The common end for read errors, write errors and a completed close. Several of these can
    // arrive for one session, so the flag is set first and later calls return, which also means
    // that onClose runs once at most.
    void finish() {
        if (_finished) return;
        _finished = true;
        if (!_writing) {  // else the write in flight still uses the front message
            _out.clear();
            _queued = 0;
        }
        if (_handlers.onClose) {
            try {
                _handlers.onClose();
            } catch (const std::exception& e) {
                log::warning(std::string("websocket close handler: ") + e.what());
            }
        }
        // Dropping the handlers releases what they captured. If that includes a shared pointer to
        // this session, the two would otherwise keep each other alive.
        _handlers = {};
        beast::error_code ec;
        beast::get_lowest_layer(_ws).socket().close(ec);
        _shared.registry.remove(this);
    }

    websocket::stream<Stream> _ws;
    Shared& _shared;
    std::string _remote;
    WebSocketHandlers _handlers;
    beast::flat_buffer _in;
    // Waiting messages in sending order; while _writing is set, the front one is in use by the
    // stream.
    std::deque<std::string> _out;
    std::atomic<size_t> _queued{0};
    bool _open = false, _writing = false, _closing = false, _closeSent = false, _finished = false;
};

// ---------------------------------------------------------------- HTTP

template <class Stream>
class HttpSession : public Connection, public std::enable_shared_from_this<HttpSession<Stream>> {
public:
    HttpSession(Stream&& stream, Shared& shared, std::string remote)
        : _stream(std::move(stream)), _shared(shared), _remote(std::move(remote)) {}
    ~HttpSession() override { _shared.registry.remove(this); }

    // Separate from the constructor because shared_from_this() works only once a shared pointer
    // owns the object. With TLS, the handshake comes before the first header and has its own
    // deadline; the branch is chosen at compile time since a plain stream has no handshake to
    // call.
    void start() {
        _shared.registry.add(this, this->shared_from_this());
        if constexpr (std::is_same_v<Stream, beast::ssl_stream<beast::tcp_stream>>) {
            beast::get_lowest_layer(_stream).expires_after(kReadTimeout);
            _stream.async_handshake(ssl::stream_base::server, [self = this->shared_from_this()](beast::error_code ec) {
                if (ec) return self->close();
                self->readHeader();
            });
        } else {
            readHeader();
        }
    }

    // Closes a connection that is waiting for a request. A busy one is left to answer: write()
    // turns keep-alive off during a stop, so it closes by itself afterwards.
    void shutdown() override {
        net::post(_stream.get_executor(), [self = this->shared_from_this()] {
            if (!self->_busy) self->close();
        });
    }
    void cut() override {
        net::post(_stream.get_executor(), [self = this->shared_from_this()] {
            beast::error_code ec;
            beast::get_lowest_layer(self->_stream).socket().close(ec);
        });
    }

private:
    // Begins a round of the request loop. The parser is made anew because it handles a single
    // message, while _buffer is kept, as it may already hold the start of the next request.
    void readHeader() {
        if (_shared.stopping) return close();
        _busy = false;
        _parser.emplace();
        _parser->header_limit(kHeaderLimit);
        // The route's limit applies once the headers name the route.
        _parser->body_limit(std::numeric_limits<std::uint64_t>::max());
        // Covers the wait for a request, its headers and its body together, since nothing sets a
        // new deadline before the answer is written.
        beast::get_lowest_layer(_stream).expires_after(kReadTimeout);
        http::async_read_header(_stream, _buffer, *_parser,
                                [self = this->shared_from_this()](beast::error_code ec, size_t) {
                                    self->onHeader(ec);
                                });
    }

    void onHeader(beast::error_code ec) {
        if (ec == http::error::body_limit) return refuseAndClose(413, "body too large");
        if (ec) {
            // A peer that left, was too slow or sent nothing gets no answer. The 400 below is for
            // bytes that arrived and could not be parsed.
            if (ec == http::error::end_of_stream || ec == net::error::operation_aborted ||
                ec == beast::error::timeout || _shared.stopping || _buffer.size() == 0)
                return close();
            return refuseAndClose(400, "malformed request");
        }
        // From here until the next readHeader(), a stop waits for the answer instead of closing
        // the socket.
        _busy = true;
        _began = Clock::now();
        auto& req = _parser->get();
        const std::string_view target(req.target().data(), req.target().size());
        const std::string path(target.substr(0, target.find('?')));
        // An upgrade request for a path without a hook goes on below as an ordinary request.
        if (websocket::is_upgrade(req)) {
            if (const WebSocketHook* hook = _shared.router.webSocket(path)) {
                HttpRequest request;
                try {
                    request = toRequest(req, _remote);
                } catch (const BadRequest& e) {
                    return refuseAndClose(400, e.what());
                }
                // The stream is moved away, so this session must not use it again. The new session
                // registers itself in start() before the old one is removed, which leaves no
                // moment when a stop would find neither.
                auto ws = std::make_shared<WsSession<Stream>>(std::move(_stream), _shared, _remote);
                ws->start(_parser->release(), request, *hook, _began);
                _shared.registry.remove(this);
                return;
            }
        }
        const size_t limit = _shared.router.bodyLimit(sv(req.method_string()), path);
        // A declared length over the limit is refused before the body is read. A chunked body
        // declares none, so there the parser's own limit stops the read and onRequest() answers
        // 413.
        if (const auto length = _parser->content_length(); length && *length > limit)
            return refuseAndClose(413, "body too large");
        _parser->body_limit(limit);
        // Such a client holds its body back until it gets this interim answer. Since the length
        // was tested first, an oversized upload is refused before it is sent.
        if (beast::iequals(req[http::field::expect], "100-continue")) {
            auto cont = std::make_shared<http::response<http::empty_body>>(http::status::continue_, req.version());
            http::async_write(_stream, *cont, [self = this->shared_from_this(), cont](beast::error_code e, size_t) {
                if (e) return self->close();
                self->readBody();
            });
            return;
        }
        readBody();
    }

    void readBody() {
        http::async_read(_stream, _buffer, *_parser, [self = this->shared_from_this()](beast::error_code ec, size_t) {
            self->onRequest(ec);
        });
    }

    // Runs the request through the router and starts the answer. A body that breaks off or comes
    // too late closes the connection without one.
    void onRequest(beast::error_code ec) {
        if (ec == http::error::body_limit) return refuseAndClose(413, "body too large");
        if (ec) return close();
        const auto& req = _parser->get();
        HttpResponse response;
        std::string method(req.method_string()), path;
        try {
            HttpRequest request = toRequest(req, _remote);
            path = request.path;
            // The handler runs right here on the connection's thread, so a slow one delays the
            // other connections of the same context.
            response = _shared.router.handle(request);
        } catch (const BadRequest& e) {
            response = HttpResponse::error(e.status(), e.what());
        }
        // Still empty when toRequest() threw, so the path is cut from the raw target for the log:
        // "/a?x=%zz" is logged as "/a" with status 400.
        if (path.empty()) path = std::string(req.target().substr(0, req.target().find('?')));
        logRequest(method, path, response.status, _began);
        write(std::move(response), req.version(), req.keep_alive());
    }

    // Answers an error and closes. The client may still be sending a body the
    // server will not read; closing with unread data would reset the
    // connection and could lose the answer, so the rest is read and dropped
    // (up to kDrainLimit bytes or kDrainTime) before the socket closes.
    void refuseAndClose(int status, std::string_view message) {
        _busy = true;
        if (_parser) {
            const auto& req = _parser->get();
            const std::string_view target(req.target().data(), req.target().size());
            logRequest(sv(req.method_string()), target.substr(0, target.find('?')), status, _began);
        }
        // Tells the completion in write() to go on with drain() instead of closing at once.
        _draining = true;
        // 11 stands for HTTP/1.1; it is fixed because a malformed request may not have given a
        // version.
        write(HttpResponse::error(status, message), 11, false);
    }

    // Ends the sending side first, so that the client sees the answer is complete, then reads what
    // is still coming. It works on the socket below any TLS, as the bytes are dropped without
    // being looked at.
    void drain() {
        beast::error_code ec;
        beast::get_lowest_layer(_stream).socket().shutdown(tcp::socket::shutdown_send, ec);
        beast::get_lowest_layer(_stream).expires_after(kDrainTime);
        _drainBuffer.resize(64 * 1024);
        drainMore();
    }

    void drainMore() {
        beast::get_lowest_layer(_stream).async_read_some(
            net::buffer(_drainBuffer), [self = this->shared_from_this()](beast::error_code ec, size_t n) {
                self->_drained += n;
                // The error case includes the client closing its side and the deadline set in
                // drain(), so the loop ends even when the client never stops sending.
                if (ec || self->_drained > kDrainLimit) return self->close();
                self->drainMore();
            });
    }

    // Sends a response and decides what follows: draining after a refusal, the next request on a
    // kept connection, or the close.
    void write(HttpResponse response, unsigned version, bool keepAlive) {
        auto res = std::make_shared<http::response<http::string_body>>(
            static_cast<http::status>(response.status), version);
        res->set(http::field::server, "tesra-server");
        res->set(http::field::content_type, response.contentType);
        // insert() adds a field beside others of the same name, so several Set-Cookie headers
        // survive; set() would keep just the last.
        for (const auto& [name, value] : response.headers) res->insert(name, value);
        res->body() = std::move(response.body);
        res->keep_alive(keepAlive && !_shared.stopping);
        res->prepare_payload();
        beast::get_lowest_layer(_stream).expires_after(kWriteTimeout);
        http::async_write(_stream, *res, [self = this->shared_from_this(), res](beast::error_code ec, size_t) {
            // Must be tested before keep-alive, because a refusal is written with keep-alive off
            // and would be closed undrained.
            if (!ec && self->_draining) return self->drain();
            if (ec || !res->keep_alive()) return self->close();
            self->readHeader();
        });
    }

    // Errors are ignored, since the peer may have closed first. Operations still pending on the
    // socket complete with an error and release their hold on the session.
    void close() {
        _busy = false;
        beast::error_code ec;
        if constexpr (std::is_same_v<Stream, beast::ssl_stream<beast::tcp_stream>>) {
            beast::get_lowest_layer(_stream).socket().shutdown(tcp::socket::shutdown_both, ec);
        } else {
            _stream.socket().shutdown(tcp::socket::shutdown_send, ec);
        }
        beast::get_lowest_layer(_stream).socket().close(ec);
        _shared.registry.remove(this);
    }

    Stream _stream;
    Shared& _shared;
    std::string _remote;
    beast::flat_buffer _buffer;
    std::optional<http::request_parser<http::string_body>> _parser;
    Clock::time_point _began = Clock::now();
    bool _busy = false;
    bool _draining = false;
    std::vector<char> _drainBuffer;
    size_t _drained = 0;
};

} // namespace

// ---------------------------------------------------------------- listener

// Each worker thread runs its own io_context, and every connection lives on
// one of them (taken in turn at accept): a connection's handlers never hop
// between threads, and threads do not wake one another for each event. The
// first context also holds the acceptor, the signals and the stop timer.
struct Listener::Impl {
    // Opens the port and loads the TLS files, so a bad setting throws here, before anything runs.
    // With 4 threads it makes 3 worker contexts beside the first one; 0 or a negative count leaves
    // the first alone.
    Impl(const ListenConfig& c, const Router& router)
        : config(c), ioc(1), shared(router), acceptor(net::make_strand(ioc)) {
        for (int i = 1; i < std::max(1, c.threads); ++i) {
            workers.push_back(std::make_unique<net::io_context>(1));
            // Without such a guard, a worker's run() would return at once, as it has no connection
            // yet.
            keepRunning.emplace_back(workers.back()->get_executor());
        }
        if (!c.tlsCert.empty() || !c.tlsKey.empty()) {
            // One without the other is refused, so that a half-configured server does not start
            // without TLS.
            if (c.tlsCert.empty() || c.tlsKey.empty()) throw std::runtime_error("TLS needs both a certificate and a key");
            tls.emplace(ssl::context::tls_server);
            tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                             ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
            tls->use_certificate_chain_file(c.tlsCert);
            tls->use_private_key_file(c.tlsKey, ssl::context::pem);
        }
        beast::error_code ec;
        const auto address = net::ip::make_address(c.host, ec);
        if (ec) throw std::runtime_error("not an IP address: " + c.host);
        const tcp::endpoint endpoint(address, c.port);
        acceptor.open(endpoint.protocol(), ec);
        // Each step runs only if the one before succeeded, so the message below reports the first
        // failure.
        if (!ec) acceptor.set_option(net::socket_base::reuse_address(true), ec);
        if (!ec) acceptor.bind(endpoint, ec);
        if (!ec) acceptor.listen(net::socket_base::max_listen_connections, ec);
        if (ec) throw std::runtime_error("cannot listen on " + c.host + ":" + std::to_string(c.port) + ": " + ec.message());
        // Read back from the socket, because port 0 in the configuration lets the system choose
        // one.
        boundPort = acceptor.local_endpoint().port();
    }

    net::io_context& nextContext() {
        // With 3 workers the counter goes 0, 1, 2, 3 and starts over: 0 is the first context, 1 to
        // 3 are workers[0] to workers[2]. It needs no lock, as accept() is its sole caller and
        // runs on the acceptor's strand.
        const size_t i = nextWorker++ % (workers.size() + 1);
        return i == 0 ? ioc : *workers[i - 1];
    }

    void accept() {
        acceptor.async_accept(nextContext(), [this](beast::error_code ec, tcp::socket socket) {
            if (ec) {
                // The acceptor was closed by a stop, so the chain of accepts ends. After other
                // errors it is logged and tried again.
                if (ec == net::error::operation_aborted || !acceptor.is_open()) return;
                log::warning("accept: " + ec.message());
                return accept();
            }
            const std::string remote = remoteOf(socket);
            if (tls) {
                std::make_shared<HttpSession<beast::ssl_stream<beast::tcp_stream>>>(
                    beast::ssl_stream<beast::tcp_stream>(beast::tcp_stream(std::move(socket)), *tls), shared, remote)
                    ->start();
            } else {
                std::make_shared<HttpSession<beast::tcp_stream>>(beast::tcp_stream(std::move(socket)), shared, remote)
                    ->start();
            }
            accept();
        });
    }

    void beginStop() {
        // The exchange lets one caller through, so a signal and a stop() together start a single
        // shutdown. The flag is set before the connections are told, so one that finishes its
        // answer meanwhile does not wait for another request.
        if (shared.stopping.exchange(true)) return;
        beast::error_code ec;
        acceptor.close(ec);
        for (auto& c : shared.registry.all()) c->shutdown();
        stopStarted = Clock::now();
        watchStop();
    }

    // Every few milliseconds after a stop: once nothing is open, or the grace
    // period is over (then the rest is cut off), release the signal wait so
    // that the pool runs dry.
    void watchStop() {
        stopTimer.emplace(ioc, std::chrono::milliseconds(20));
        stopTimer->async_wait([this](beast::error_code ec) {
            if (ec) return;
            if (!shared.registry.all().empty()) {
                if (Clock::now() - stopStarted < kStopGrace) return watchStop();
                for (auto& c : shared.registry.all()) c->cut();
            }
            // A pending signal wait counts as work and would keep the first context running for
            // good.
            if (signals) signals->cancel();
            keepRunning.clear();  // the workers end once their connections are gone
        });
    }

    ListenConfig config;
    net::io_context ioc;
    std::vector<std::unique_ptr<net::io_context>> workers;
    std::vector<net::executor_work_guard<net::io_context::executor_type>> keepRunning;
    size_t nextWorker = 0;
    Shared shared;
    tcp::acceptor acceptor;
    std::optional<ssl::context> tls;
    std::optional<net::signal_set> signals;
    std::optional<net::steady_timer> stopTimer;
    Clock::time_point stopStarted;
    uint16_t boundPort = 0;
};

Listener::Listener(const ListenConfig& config, const Router& router) : _impl(std::make_unique<Impl>(config, router)) {}

// Defined here because the unique_ptr needs the complete Impl to destroy it.
Listener::~Listener() = default;

uint16_t Listener::port() const { return _impl->boundPort; }

// Blocks until a stop is complete. The calling thread runs the first context, and each worker
// context gets a thread of its own.
void Listener::run(bool handleSignals) {
    Impl& impl = *_impl;
    if (handleSignals) {
        impl.signals.emplace(impl.ioc, SIGINT, SIGTERM);
        impl.signals->async_wait([&impl](beast::error_code ec, int sig) {
            if (ec) return;
            log::info(std::string("stopping on ") + (sig == SIGINT ? "SIGINT" : "SIGTERM"));
            // Posted to the acceptor's strand, where accept() runs too, so the acceptor is not
            // closed in the middle of an accept handler.
            net::post(impl.acceptor.get_executor(), [&impl] { impl.beginStop(); });
        });
    }
    net::post(impl.acceptor.get_executor(), [&impl] { impl.accept(); });
    std::vector<std::thread> pool;
    for (auto& worker : impl.workers) pool.emplace_back([&w = *worker] { w.run(); });
    impl.ioc.run();
    // Workers may still be finishing their connections when the first context has run dry.
    for (auto& t : pool) t.join();
}

// Returns at once and may be called from another thread; run() returns later, when the connections
// are closed or cut off.
void Listener::stop() {
    Impl& impl = *_impl;
    net::post(impl.acceptor.get_executor(), [&impl] { impl.beginStop(); });
}

} // namespace tesra::server
