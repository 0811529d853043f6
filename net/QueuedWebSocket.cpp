/*
 * Runs one WebSocket client connection on its own thread, so the main thread never waits for the
 * network. ConnectAsync picks a plain or TLS stream and starts the thread; there session()
 * connects, shakes hands and reads into the inbox, while writer() empties the outbox. Send and
 * Recv only touch those queues under a mutex, and Close and Ping post their requests to the I/O
 * thread. When the session ends, its error text is kept and the thread finishes. The destructor
 * passes a started connection to the Reaper, which joins its thread later.
 */
#include "net/QueuedWebSocket.h"

#include <utility>  // boost/asio/awaitable.hpp uses std::exchange

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <variant>
#include <vector>

namespace Pellix {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using asio::use_awaitable;

namespace {

// Guards g_caFile, which setCaFile writes and ConnectAsync copies.
std::mutex g_caMutex;
std::string g_caFile;

struct ParsedUrl {
    bool secure = false;
    std::string host, port, target;
};

ParsedUrl parseUrl(const std::string& url) {
    const auto colon = url.find("://");
    const std::string scheme = colon == std::string::npos ? url : url.substr(0, colon);
    ParsedUrl p;
    if (scheme == "wss") {
        p.secure = true;
    } else if (scheme != "ws") {
        throw std::invalid_argument("Unsupported protocol: " + scheme);
    }
    std::string rest = url.substr(colon + 3);
    const auto slash = rest.find_first_of("/?");
    p.target = slash == std::string::npos ? "/" : rest.substr(slash);
    // An HTTP request target has to begin with a slash, even when the URL has only a query.
    if (!p.target.empty() && p.target[0] == '?') p.target = "/" + p.target;
    std::string authority = rest.substr(0, slash);
    if (const auto at = authority.rfind('@'); at != std::string::npos) authority = authority.substr(at + 1);
    // An IPv6 literal contains colons itself, so its brackets mark where the host ends, and only a
    // colon after them starts the port.
    if (!authority.empty() && authority[0] == '[') {
        const auto close = authority.find(']');
        p.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size() && authority[close + 1] == ':') p.port = authority.substr(close + 2);
    } else if (const auto c = authority.rfind(':'); c != std::string::npos) {
        p.host = authority.substr(0, c);
        p.port = authority.substr(c + 1);
    } else {
        p.host = authority;
    }
    if (p.port.empty()) p.port = p.secure ? "443" : "80";
    return p;
}

// Every object's I/O state, kept until its thread has ended.
class Reaper {
public:
    // Built on first use and destroyed at program exit, when its destructor ends the threads still
    // running.
    static Reaper& instance() {
        static Reaper r;
        return r;
    }
    void add(std::shared_ptr<QueuedWebSocket::Impl> impl);
    void joinFinished();
    ~Reaper();

private:
    std::mutex _m;
    std::vector<std::shared_ptr<QueuedWebSocket::Impl>> _ending;
};

} // namespace

// The state both threads share. The thread works through a raw pointer, so an Impl must outlive
// it; the owner or the Reaper sees to that. Declaration order matters: ioc and tls come before the
// stream, resolver and timer that refer to them, and so are destroyed after them.
struct QueuedWebSocket::Impl {
    using Plain = websocket::stream<beast::tcp_stream>;
    using Secure = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

    ParsedUrl url;
    std::chrono::steady_clock::duration wait;
    asio::io_context ioc;
    ssl::context tls{ssl::context::tls_client};
    // Empty until ConnectAsync chooses a stream type. The coroutines hold a reference to the
    // stream, so it must not be replaced once the thread runs.
    std::variant<std::monostate, Plain, Secure> ws;
    tcp::resolver resolver{ioc};
    asio::steady_timer wake{ioc};
    std::thread thread;
    // Set as the thread's last step; the Reaper reads it to join only threads that have nothing
    // left to do.
    std::atomic<bool> finished{false};

    // Main thread → I/O thread, and back.
    mutable std::mutex m;
    std::deque<std::string> inbox;
    std::deque<std::string> outbox;
    std::optional<std::string> errorText;
    std::atomic<bool> isConnected{false};
    std::atomic<int> closeCode{0};
    bool closing = false;  // I/O thread only
    bool pingWanted = false;  // I/O thread only
    bool open = false;     // I/O thread only

    // Keeps the first error, since later ones are often just consequences of it.
    void fail(std::string text) {
        std::lock_guard lock(m);
        if (!errorText) errorText = std::move(text);
    }

    template <class WS>
    beast::tcp_stream& lowest(WS& s) {
        return beast::get_lowest_layer(s);
    }

    // Aborts whatever is pending, be it the name lookup, a socket operation or the writer's wait.
    // Must run on the I/O thread, because Asio objects do not allow concurrent use.
    void shutNow() {
        resolver.cancel();
        std::visit(
            [this](auto& s) {
                if constexpr (!std::is_same_v<std::decay_t<decltype(s)>, std::monostate>) lowest(s).close();
            },
            ws);
        wake.cancel();
    }

    // Has no normal end: the read loop runs until an operation throws, and the handler in start()
    // turns that exception into the error text.
    template <class WS>
    asio::awaitable<void> session(WS& s) {
        auto endpoints = co_await resolver.async_resolve(url.host, url.port, use_awaitable);
        // This one deadline covers both the TCP connect and the TLS handshake.
        lowest(s).expires_after(wait);
        co_await lowest(s).async_connect(endpoints, use_awaitable);
        if constexpr (std::is_same_v<WS, Secure>) {
            SSL* native = s.next_layer().native_handle();
            boost::system::error_code ec;
            const auto address = asio::ip::make_address(url.host, ec);
            X509_VERIFY_PARAM* param = SSL_get0_param(native);
            // A certificate names hosts and IP addresses in different fields, so each kind needs
            // its own check. The server name extension is sent only for host names, as TLS does
            // not allow IP literals in it.
            if (!ec) {
                X509_VERIFY_PARAM_set1_ip_asc(param, url.host.c_str());
            } else {
                SSL_set_tlsext_host_name(native, url.host.c_str());
                X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
                X509_VERIFY_PARAM_set1_host(param, url.host.c_str(), 0);
            }
            co_await s.next_layer().async_handshake(ssl::stream_base::client, use_awaitable);
        }
        // From here the WebSocket stream's own timeouts apply; left running, the connect deadline
        // would cut an established connection.
        lowest(s).expires_never();
        websocket::stream_base::timeout t{};
        t.handshake_timeout = wait;
        // No idle limit or automatic pings here: DravoProtocol watches for silence itself.
        t.idle_timeout = websocket::stream_base::none();
        t.keep_alive_pings = false;
        s.set_option(t);
        s.read_message_max(MAX_MESSAGE_BYTES);
        s.auto_fragment(false);
        // The Host header leaves out the scheme's default port: 443 is omitted for wss, while 8443
        // is appended.
        const bool defaultPort = url.port == (url.secure ? "443" : "80");
        // A named value: g++ 12 mishandles temporaries that live across a co_await.
        const std::string hostHeader = defaultPort ? url.host : url.host + ":" + url.port;
        co_await s.async_handshake(hostHeader, url.target, use_awaitable);
        s.text(true);
        // Set before the writer starts, so a Close from now on goes through the writer's close
        // handshake instead of cutting the socket.
        open = true;
        isConnected.store(true);
        asio::co_spawn(ioc, writer(s), asio::detached);
        beast::flat_buffer buffer;
        for (;;) {
            buffer.clear();
            co_await s.async_read(buffer, use_awaitable);
            // Taken after the await and released at the end of each pass, so the coroutine never
            // suspends while holding the mutex.
            std::lock_guard lock(m);
            inbox.push_back(beast::buffers_to_string(buffer.data()));
        }
    }

    // The only coroutine that writes frames, since Beast allows one pending write at a time. It
    // sleeps on `wake` when there is nothing to do.
    template <class WS>
    asio::awaitable<void> writer(WS& s) {
        for (;;) {
            std::string next;
            {
                std::lock_guard lock(m);
                if (!outbox.empty()) {
                    next = std::move(outbox.front());
                    outbox.pop_front();
                } else if (closing) {
                    break;
                }
            }
            if (pingWanted) {
                pingWanted = false;
                const websocket::ping_data payload;
                co_await s.async_ping(payload, use_awaitable);
                continue;
            }
            if (next.empty() && !closing) {
                boost::system::error_code ec;
                // The timer never expires by itself; cancelling it is the wake-up signal. A frame
                // queued just after the outbox check is not missed: Send posts its cancel after
                // queuing, and that handler runs only once this coroutine has suspended.
                // redirect_error keeps the cancellation from being thrown.
                wake.expires_at(asio::steady_timer::time_point::max());
                co_await wake.async_wait(asio::redirect_error(use_awaitable, ec));
                // The session has ended and its stream is closed, so there is nothing left to
                // write to.
                if (!open) co_return;
                continue;
            }
            if (!next.empty()) co_await s.async_write(asio::buffer(next), use_awaitable);
        }
        if (open) co_await s.async_close(websocket::close_code::normal, use_awaitable);
    }

    template <class WS>
    void start(WS& s) {
        asio::co_spawn(ioc, session(s), [this, &s](std::exception_ptr e) {
            if (!e) return;
            try {
                std::rethrow_exception(e);
            } catch (const boost::system::system_error& err) {
                const auto code = err.code();
                // Tested first, because after our own Close any resulting error is merely the
                // expected end.
                if (closing) {
                    fail("closed");
                } else if (code == websocket::error::closed) {
                    closeCode.store(s.reason().code);
                    fail("closed by the server (code " + std::to_string(s.reason().code) +
                         (s.reason().reason.empty() ? "" : ", " + std::string(s.reason().reason.data(), s.reason().reason.size())) + ")");
                } else if (code == websocket::error::message_too_big) {
                    fail("a message larger than " + std::to_string(MAX_MESSAGE_BYTES) + " bytes");
                } else {
                    fail(code.message());
                }
            } catch (const std::exception& err) {
                fail(err.what());
            }
            // Cleared before the wake-up, so that a writer resuming from its wait sees it and
            // returns.
            open = false;
            wake.cancel();
            lowest(s).close();
            // Nothing is left to do: the stream's own timers must not keep
            // the thread for another wait time.
            ioc.stop();
        });
    }

    // The thread's body. The session is spawned before ioc.run(), which would return at once
    // without work. Exceptions are caught because one leaving a thread function terminates the
    // program.
    void run() {
        try {
            std::visit(
                [this](auto& s) {
                    if constexpr (!std::is_same_v<std::decay_t<decltype(s)>, std::monostate>) start(s);
                },
                ws);
            ioc.run();
        } catch (const std::exception& e) {
            fail(e.what());
        }
        finished.store(true);
    }
};

namespace {

void Reaper::add(std::shared_ptr<QueuedWebSocket::Impl> impl) {
    std::lock_guard lock(_m);
    _ending.push_back(std::move(impl));
}

// Finished entries are moved out under the lock and joined after it is released, so other users of
// the list do not wait for the joins.
void Reaper::joinFinished() {
    std::vector<std::shared_ptr<QueuedWebSocket::Impl>> done;
    {
        std::lock_guard lock(_m);
        for (auto it = _ending.begin(); it != _ending.end();) {
            if ((*it)->finished.load()) {
                done.push_back(std::move(*it));
                it = _ending.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& impl : done)
        if (impl->thread.joinable()) impl->thread.join();
}

Reaper::~Reaper() {
    std::lock_guard lock(_m);
    for (auto& impl : _ending) {
        if (!impl->thread.joinable()) continue;
        // Posted rather than called, as the I/O thread may be using the same socket; the join then
        // waits for the aborted operations to unwind.
        asio::post(impl->ioc, [i = impl.get()] { i->shutNow(); });
        impl->thread.join();
    }
    _ending.clear();
}

} // namespace

QueuedWebSocket::QueuedWebSocket(std::string url, double waitTimeSeconds) : _impl(std::make_shared<Impl>()) {
    _impl->url = parseUrl(url);
    _impl->wait = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(waitTimeSeconds));
}

// Close only posts a request, so the thread may still be saying goodbye; handing the state to the
// Reaper avoids waiting for it here. A connection that was never started has no thread and is
// simply released.
QueuedWebSocket::~QueuedWebSocket() {
    Close();
    if (_impl->thread.joinable()) Reaper::instance().add(std::move(_impl));
    Reaper::instance().joinFinished();
}

void QueuedWebSocket::ConnectAsync() {
    Impl& i = *_impl;
    // The thread stays joinable even after it has finished, so an object connects once and a
    // reconnect needs a new one.
    if (i.thread.joinable()) return;
    if (i.url.secure) {
        // Set before the stream is created, because an OpenSSL connection takes its verify mode
        // from the context at creation.
        i.tls.set_verify_mode(ssl::verify_peer);
        std::string ca;
        {
            std::lock_guard lock(g_caMutex);
            ca = g_caFile;
        }
        boost::system::error_code ec;
        if (ca.empty()) {
            i.tls.set_default_verify_paths(ec);
        } else {
            i.tls.load_verify_file(ca, ec);
        }
        if (ec) i.fail("CA certificates: " + ec.message());
        i.ws.emplace<Impl::Secure>(i.ioc, i.tls);
    } else {
        i.ws.emplace<Impl::Plain>(i.ioc);
    }
    i.thread = std::thread([p = _impl.get()] { p->run(); });
}

void QueuedWebSocket::Send(std::string bytes) {
    // The writer also takes an empty string to mean an empty queue, so a real empty frame would
    // never be sent.
    if (bytes.empty()) bytes = " ";  // an empty frame carries nothing the protocol reads
    {
        std::lock_guard lock(_impl->m);
        // Queued before the wake-up is posted, so the writer finds it when it resumes. Frames sent
        // before the connection opens wait here until the writer starts.
        _impl->outbox.push_back(std::move(bytes));
    }
    asio::post(_impl->ioc, [i = _impl.get()] { i->wake.cancel(); });
}

// Never waits for data: nullopt means no frame is queued now. Frames received before the
// connection ended can still be taken afterwards.
std::optional<std::string> QueuedWebSocket::Recv() {
    std::lock_guard lock(_impl->m);
    if (_impl->inbox.empty()) return std::nullopt;
    std::string out = std::move(_impl->inbox.front());
    _impl->inbox.pop_front();
    return out;
}

void QueuedWebSocket::Close() {
    if (!_impl || !_impl->thread.joinable()) return;
    asio::post(_impl->ioc, [i = _impl.get()] {
        if (i->closing) return;
        i->closing = true;
        // An open connection drains its outbox and closes properly; one still resolving,
        // connecting or shaking hands is aborted.
        if (i->open) {
            i->wake.cancel();  // the writer sends what is queued, then the close frame
        } else {
            i->shutNow();
        }
    });
}

// True means only that a ping was requested. The request is a flag, so several made before the
// writer gets to it become one ping.
bool QueuedWebSocket::Ping() {
    if (!connected()) return false;
    asio::post(_impl->ioc, [i = _impl.get()] {
        i->pingWanted = true;  // the writer sends it between frames
        i->wake.cancel();
    });
    return true;
}

std::optional<std::string> QueuedWebSocket::error() const {
    std::lock_guard lock(_impl->m);
    return _impl->errorText;
}

bool QueuedWebSocket::connected() const { return _impl->isConnected.load(); }
int QueuedWebSocket::closeCode() const { return _impl->closeCode.load(); }

// Counts received frames waiting for Recv, not outgoing ones.
std::size_t QueuedWebSocket::queued() const {
    std::lock_guard lock(_impl->m);
    return _impl->inbox.size();
}

// Takes effect at the next secure ConnectAsync; connections already started keep the certificates
// they loaded.
void QueuedWebSocket::setCaFile(std::string pemPath) {
    std::lock_guard lock(g_caMutex);
    g_caFile = std::move(pemPath);
}

} // namespace Pellix
