/*
 * Implements the protocol's built-in conversations on top of Channel. The session, heartbeat and
 * time sync channels fill their intent maps in install and then listen, so replies arrive as
 * handler calls. The friend channel only sends, reading the identity through callbacks at the
 * moment of each request.
 */
#include "net/Channels.h"

#include <cmath>

#include "core/Log.h"
#include "engine/time/Clock.h"
#include "net/DravoProtocol.h"

namespace Pellix {

namespace {
Document intent(const std::string& name) { return Document{{MessageIds::intent, name}}; }
} // namespace

// ---- session ----

void SessionChannel::install(DravoProtocol* proto) {
    Channel::install(proto);
    _map.map()[MessageIds::session] = [this](const DravoMsg& e) { _onSession(e); };
    listen(_map);
}

void SessionChannel::sendSessionMessage() {
    Document p = intent(MessageIds::session);
    p.set(MessageIds::session, _sessionid);
    // The protocol gathers every channel's resume data into this one payload.
    p.set(MessageIds::payload, _proto ? _proto->onSessionRequest() : Document{});
    send(p);
}

void SessionChannel::_onSession(const DravoMsg& e) {
    const Value& id = e.msg.get(MessageIds::session);
    const std::string newId = id.isString() ? id.asString() : std::string();
    // Compared before _sessionid is overwritten: the session is resumed when the server returns
    // the id we sent.
    const bool resumed = newId == _sessionid;
    _isResolved = true;
    _sessionid = newId;
    _isResumed = resumed;
    // Channels get their resume data before sessionResolvedEvent fires, so its listeners find them
    // already resumed.
    if (_proto) _proto->onResume(e.msg.get(MessageIds::payload));
    sessionResolvedEvent.fire(this);
}

// ---- heartbeat ----

void HeartbeatChannel::install(DravoProtocol* proto) {
    Channel::install(proto);
    _map.map()[MessageIds::ping] = [this](const DravoMsg&) { send(intent(MessageIds::pong)); };
    // Nothing to do here: the frame's arrival has already restarted the protocol's silence timer
    // in onData.
    _map.map()[MessageIds::pong] = [](const DravoMsg&) {};
    listen(_map);
}

void HeartbeatChannel::sendPing() { send(intent(MessageIds::ping)); }

// ---- time sync ----

void TimeSyncChannel::install(DravoProtocol* proto) {
    Channel::install(proto);
    _map.map()[MessageIds::ping] = [this](const DravoMsg&) {
        Document p = intent(MessageIds::pong);
        // Seconds become whole milliseconds, rounded down: 12.3456 s is sent as 12345.
        const double ms = std::floor(engine::Clock::current().wallClock() * 1000.0);
        p.set(MessageIds::payload, static_cast<std::int64_t>(ms));
        send(p);
    };
    _map.map()[MessageIds::close] = [this](const DravoMsg& e) {
        const Value& v = e.msg.get(MessageIds::payload);
        // A payload that is not a number leaves the last offset in place.
        if (!v.isNumber()) return;
        _offset = v.isInt() ? static_cast<double>(v.asInt()) : v.asDouble();
        Log::Debug("TimeSyncChannel offset: " + std::to_string(_offset) + "ms");
    };
    listen(_map);
}

void TimeSyncChannel::start() { send(intent(MessageIds::open)); }

// ---- friends ----

void FriendChannel::acceptInvite() {
    Document p = intent("accept");
    p.set(MessageIds::uid, read(_identity.accountId));
    p.set("os", read(_identity.os));
    p.set("device", read(_identity.device));
    send(p);
}

void FriendChannel::issueReferralAward() {
    Document p = intent("issueReferralAward");
    p.set(MessageIds::uid, read(_identity.accountId));
    send(p);
}

} // namespace Pellix
