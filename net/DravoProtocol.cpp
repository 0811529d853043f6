/*
 * Runs the realtime connection: it connects, asks for a session, routes each frame to its channel
 * and reconnects for as long as _isListening is set. Incoming text goes from onData through
 * channelById to processMessage, and from there to the handler of its intent. Two timers watch for
 * silence, with _discoTimer pointing at the one running: the quiet timer ends in a ping, the close
 * guard in closing the connection. Whatever ends a connection, onClose decides between a new
 * socket and none.
 */
#include "net/DravoProtocol.h"

#include <chrono>

#include "core/Convert.h"
#include "core/Log.h"
#include "net/Channels.h"
#include "net/FeedChannel.h"

namespace Pellix {

namespace {
const Timer::Span kSilence{DravoProtocol::SILENCE_SECONDS};
}

DravoMsg::DravoMsg(Document m, Channel* ch) : msg(std::move(m)), channel(ch) {
    if (const Value* i = msg.find(MessageIds::intent); i && i->isString()) intent = i->asString();
}

void DravoMsgMap::handle(const DravoMsg& e) {
    auto it = _map.find(e.intent);
    // An unknown or empty intent falls to the unhandled handler, which may itself be empty.
    const Handler& h = it != _map.end() ? it->second : _unhandled;
    if (h) h(e);
}

DravoProtocol::DravoProtocol(std::unique_ptr<WebSocket> conn)
    : _conn(std::move(conn)), _quietTimer(kSilence, false, {}, true), _closeGuard(kSilence, false, {}, true) {
    _quietTimer.tickEvent.on(EventBus<Object>::Cb(this, &DravoProtocol::_onQuiet));
    _closeGuard.tickEvent.on(EventBus<Object>::Cb(this, &DravoProtocol::_onCloseGuard));
    // Kept apart from the socket, because later connections are built from it after this one is
    // gone.
    if (_conn) _url = _conn->url();
    addChannel(std::make_unique<SessionChannel>());
    addChannel(std::make_unique<HeartbeatChannel>());
    addChannel(std::make_unique<TimeSyncChannel>());
    addChannel(std::make_unique<FeedChannel>());
    addChannel(std::make_unique<FriendChannel>());
}

DravoProtocol::~DravoProtocol() {
    _isListening = false;
    _cancelDiscoTimer();
}

void DravoProtocol::_adopt(std::type_index type, std::unique_ptr<Channel> channel) {
    Channel* ch = channel.get();
    const std::string id = ch->id();
    bool replaced = false;
    for (auto& [cid, c] : _channels) {
        if (cid == id) {
            // Replaced in place, so the channel keeps its position in the order used for resuming
            // and closing.
            c = ch;
            replaced = true;
        }
    }
    if (!replaced) _channels.emplace_back(id, ch);
    _channelsByType[type] = ch;
    _owned.push_back(std::move(channel));  // a replaced channel stays alive for those holding it
}

Channel* DravoProtocol::channelById(const std::string& id) const {
    for (const auto& [cid, c] : _channels)
        if (cid == id) return c;
    return nullptr;
}

void DravoProtocol::start() {
    Log::Debug("DravoProtocol.start");
    _isListening = true;
    // After stop the old socket has been moved away, so a restart needs a new one.
    if (!_conn) _conn = std::make_unique<WebSocket>(_url);
    _connect();
}

void DravoProtocol::stop() {
    Log::Debug("DravoProtocol.stop");
    // Cleared before closing, so that the end of this connection does not lead onClose to
    // reconnect.
    _isListening = false;
    if (_conn) {
        _conn->close();  // it reports its end on the next frame
        _stopping = std::move(_conn);
    }
}

void DravoProtocol::_connect() {
    WebSocket* c = _conn.get();
    c->connect([this](const std::optional<std::string>& data) { onData(data); },
               [this](bool ok) { _onConnected(ok); }, CONNECT_TIMEOUT_SECONDS);
}

void DravoProtocol::_onConnected(bool ok) {
    if (ok) {
        connectedEvent.fire(this);
        _sendPing();
        requestSession();
    } else if (_isListening && _conn) {
        // A failed attempt is repeated on the same socket until one succeeds or stop is called.
        _connect();
    }
}

void DravoProtocol::requestSession() { channel<SessionChannel>().sendSessionMessage(); }

void DravoProtocol::replaceConn(std::unique_ptr<WebSocket> conn) {
    std::unique_ptr<WebSocket> old = std::move(_conn);
    if (old) old->close();
    _conn = std::move(conn);
    if (_isListening) {
        if (_conn) {
            _connect();
        } else {
            _isListening = false;
        }
    }
    // `old` may be the connection whose callback is running: its callbacks
    // touch nothing of it after calling out, so it can go now.
}

Document DravoProtocol::onSessionRequest() const {
    Document out;
    for (const auto& [id, ch] : _channels) {
        Value data = ch->resumeData();
        // Channels with nothing to resume are left out of the request altogether.
        if (!data.isNull()) out.set(id, std::move(data));
    }
    return out;
}

void DravoProtocol::onResume(const Value& perChannelResumeData) {
    const Document* data = perChannelResumeData.isDocument() ? &perChannelResumeData.asDocument() : nullptr;
    // Every channel is called, with null where the server sent nothing for it; time sync relies on
    // this to start after each session answer.
    for (const auto& [id, ch] : _channels) ch->onResume(data ? data->get(id) : Value::null());
}

void DravoProtocol::_drop(const std::string& why, const std::string& frame) {
    ++_dropped;
    Log::Warning("DravoProtocol: frame dropped (" + why + "): " + Convert::excerpt(frame));
}

void DravoProtocol::onData(const std::optional<std::string>& data) {
    if (!data) {
        onClose();
        return;
    }
    ++_received;
    // Done before the frame is parsed: even one that gets dropped shows that the connection is
    // alive.
    _restartDiscoTimer();
    Value v = Convert::jsonDecode(*data);
    if (!v.isDocument()) return _drop("not a JSON object", *data);
    const Document& frame = v.asDocument();
    const Value& cha = frame.get(MessageIds::channel);
    const Value& pay = frame.get(MessageIds::payload);
    if (!cha.isString() || !pay.isDocument()) return _drop("no channel or payload", *data);
    Channel* ch = channelById(cha.asString());
    if (!ch) return _drop("no channel " + cha.asString(), *data);
    ch->processMessage(this, pay.asDocument());
}

void DravoProtocol::onClose() {
    _cancelDiscoTimer();
    std::unique_ptr<WebSocket> ended = std::move(_stopping);  // kept until its callback has returned
    disconnectedEvent.fire(this);
    // Walks a copy of the list, so a channel's onClose may add or replace channels without
    // upsetting the loop.
    for (const auto& entry : std::vector(_channels)) entry.second->onClose();
    if (_isListening) {
        // The ended socket is not reused; a new one is made for the same address and connected by
        // replaceConn.
        replaceConn(std::make_unique<WebSocket>(_url));
    } else {
        replaceConn(nullptr);
    }
}

void DravoProtocol::send(const std::string& frame) {
    if (_conn) _conn->send(frame);
}

void DravoProtocol::_restartDiscoTimer() {
    _cancelDiscoTimer();
    _quietTimer.start();
    _discoTimer = &_quietTimer;
}

void DravoProtocol::_onQuiet(const Object&) {
    _discoTimer = nullptr;
    _sendPing();
}

void DravoProtocol::_sendPing() {
    // A running timer means the silence is already being watched, so no further ping is sent.
    // After a fresh connect none runs, and the close guard starts at once.
    if (_discoTimer) return;
    _closeGuard.start();
    _discoTimer = &_closeGuard;
    channel<HeartbeatChannel>().sendPing();
}

void DravoProtocol::_onCloseGuard(const Object&) {
    // The timer has just fired; clearing the pointer first is what lets _sendPing pass its check.
    _discoTimer = nullptr;
    Log::Debug("DravoProtocol: no frame for " + std::to_string(2 * SILENCE_SECONDS) + " s, closing " +
               connectionid());
    // One silent span after a ping ends the connection, since any frame in between would have
    // switched back to the quiet timer.
    if (_conn) _conn->close();
}

void DravoProtocol::_cancelDiscoTimer() {
    if (_discoTimer) _discoTimer->stop();
    _discoTimer = nullptr;
}

} // namespace Pellix
