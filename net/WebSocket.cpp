/*
 * Runs a connection as a small state machine stepped by the per-frame bus. connect() enters
 * Waiting, _waitStep() moves on to Listening or back to Idle, and _listenStep() delivers messages
 * until the socket is gone. Sockets are let go through _drop(), which leaves the phase alone, so
 * the next step notices the missing socket and reports the end. Callbacks run last in a step
 * because they may destroy the object.
 */
#include "net/WebSocket.h"

#include <stdexcept>

#include "core/Convert.h"
#include "core/FrameBus.h"
#include "core/Log.h"
#include "engine/time/Clock.h"
#include "net/QueuedWebSocket.h"

namespace Pellix {

namespace {
constexpr double kPollSeconds = 0.1;
double now() { return engine::Clock::current().wallClock(); }
} // namespace

namespace {
// Its address, not its value, goes into the step's Cb: each _follow() builds a new lambda, and
// lambdas cannot be compared, so off() needs another way to match on().
const char kStepTag = 0;
}

WebSocket::WebSocket(std::string url) : _id(Convert::compactGuid()), _self(std::make_shared<WebSocket*>(this)) {
    if (url.rfind("http", 0) == 0) url.replace(0, 4, "ws");
    _url = std::move(url);
}

WebSocket::~WebSocket() {
    *_self = nullptr;
    _follow(false);
    _drop();
}

void WebSocket::_follow(bool on) {
    if (on == _following) return;
    EventBus<std::string>* bus = FrameBus::update();
    if (!bus) {
        if (on) throw std::logic_error("WebSocket: no per-frame bus is installed");
        _following = false;
        return;
    }
    const EventBus<std::string>::Cb step(this, &kStepTag, [self = _self](const std::string& label) {
        if (*self) (*self)->_step(label);
    });
    if (on) {
        bus->on(step);
    } else {
        bus->off(step);
    }
    _following = on;
}

void WebSocket::_drop() {
    if (!webSocket) return;
    // Read before the socket is destroyed, so closeCode() can still answer after the end.
    _closeCode = webSocket->closeCode();
    webSocket->Close();
    webSocket.reset();
}

void WebSocket::connect(ResponseCallback response, CompletionCallback completion, double connectTimeoutSeconds) {
    responseCallback = std::move(response);
    completionCallback = std::move(completion);
    connectTimeout = connectTimeoutSeconds;
    _drop();
    // Has to follow _drop(), which stores the old socket's code.
    _closeCode = 0;
    try {
        webSocket = std::make_unique<QueuedWebSocket>(_url, connectTimeout);
        webSocket->ConnectAsync();
    } catch (const std::exception& e) {
        // A URL no socket can use: the attempt fails at the next check.
        if (e.what() != _lastFailure) {
            _lastFailure = e.what();
            Log::Warning("WebSocket: cannot connect to " + _url + ": " + _lastFailure);
        }
        webSocket.reset();
    }
    // Entered even when no socket could be made: the next step then reports false, so the
    // completion callback is not called from inside connect().
    _phase = Phase::Waiting;
    _waitStart = now();
    _nextPoll = _waitStart + kPollSeconds;
    _follow(true);
}

void WebSocket::_step(const std::string&) {
    if (_phase == Phase::Waiting) {
        _waitStep();
    } else if (_phase == Phase::Listening) {
        _listenStep();
    } else {
        _follow(false);
    }
}

void WebSocket::_waitStep() {
    const double t = now();
    // A missing socket skips the poll interval, as there is nothing left to wait for.
    if (t < _nextPoll && webSocket) return;
    _nextPoll = t + kPollSeconds;
    const bool pending = webSocket && !webSocket->connected() && !webSocket->error();
    // With a start at 10.0 and a limit of 5 s, the attempt is given up at the first check after
    // 15.0.
    if (pending && t - _waitStart <= connectTimeout) return;
    if (pending) {
        Log::Debug("WebSocket: no open within " + std::to_string(connectTimeout) + " s: " + _url);
        _drop();
    } else if (webSocket && webSocket->error()) {
        // Attempts follow each other without a pause: say each new reason once.
        if (*webSocket->error() != _lastFailure) {
            _lastFailure = *webSocket->error();
            Log::Debug("WebSocket: connection failed: " + _lastFailure + ": " + _url);
        }
        _drop();
    }
    const bool ok = webSocket && webSocket->connected();
    // Phase and subscription are settled before the callback, which may call connect() again;
    // setting them afterwards would undo the new attempt.
    _phase = ok ? Phase::Listening : Phase::Idle;
    if (!ok) _follow(false);
    CompletionCallback done = completionCallback;  // it may replace the callbacks or destroy this
    if (done) done(ok);
}

void WebSocket::_listenStep() {
    if (webSocket && webSocket->connected()) {
        std::optional<std::string> msg = webSocket->RecvString();
        const std::optional<std::string> failure = webSocket->error();
        if (!failure) {
            if (msg) {
                ResponseCallback deliver = responseCallback;  // it may destroy this
                deliver(msg);
            }
            return;
        }
        Log::Warning("WebSocket: connection ended: " + *failure);
    }
    // Reached after a failure, and also when close() or send() has already dropped the socket;
    // that second case logs no warning.
    _drop();
    _phase = Phase::Idle;
    _follow(false);
    ResponseCallback deliver = responseCallback;
    if (deliver) deliver(std::nullopt);
}

void WebSocket::send(const std::string& data) {
    if (!webSocket) return;
    if (webSocket->connected()) {
        try {
            webSocket->SendString(data);
        } catch (const std::exception& e) {
            Log::Warning(std::string("WebSocket: send failed: ") + e.what());
            _drop();
        }
        return;
    }
    // Sending before the open ends up here as well and abandons the attempt, so callers wait for
    // the completion callback first.
    _drop();
}

// The response callback is not called from here; an open connection gets its nullopt at the next
// step.
void WebSocket::close() { _drop(); }

bool WebSocket::connected() const { return webSocket && webSocket->connected(); }

std::string WebSocket::error() const {
    if (!webSocket) return {};
    return webSocket->error().value_or("");
}

std::size_t WebSocket::queued() const { return webSocket ? webSocket->queued() : 0; }

} // namespace Pellix
