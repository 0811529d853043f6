/*
 * Parses each incoming text, hands its payload to the handler for its channel and sends answers
 * back over the same connection. A handler refuses input by throwing std::invalid_argument, which
 * onText() turns into the log line for a dropped frame. The session request sets the session id
 * and the send position that game messages rely on, so those are refused until it has come; the
 * other channels work without it. Applied game messages and granted referral awards call
 * changesMade(), so that open feeds catch up.
 */
#include "server/StreamSession.h"

#include <cstdint>
#include <cmath>

#include "server/FeedHub.h"
#include "server/Ids.h"
#include "server/ServerLog.h"
#include "server/StreamFrame.h"
#include "server/store/StreamStore.h"
#include "server/WebSocket.h"

namespace tesra::server {

namespace {

// Feeds one connection may hold open, and entries one frame may name.
constexpr size_t kMaxFeedEntries = 16;

// Whether (path, uid) is well-formed for a feed path the server serves; the
// document itself comes from the hub's source.
bool plausibleFeed(const std::string& path, const std::string& uid) {
    // Keep these pairs in step with feedDocument(): a path missing here is refused before it
    // reaches the hub.
    if (path == "sdata.all" || path == "sdata.extdata") return isCompactGuid(uid);
    if (path == "gdata.doc") return uid == "versions";
    return false;
}

std::string excerpt(std::string_view text) {
    constexpr size_t kMax = 80;
    std::string out(text.substr(0, kMax));
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) c = '?';
    if (text.size() > kMax) out += "...";
    return out;
}

} // namespace

// The services are held by reference and must outlive the session.
StreamSession::StreamSession(StreamServices& services, std::shared_ptr<WebSocketConnection> conn)
    : _services(services), _conn(std::move(conn)) {}

void StreamSession::drop(std::string_view why, std::string_view text) {
    log::warning("stream " + _conn->remote() + ": frame dropped (" + std::string(why) + "): " + excerpt(text));
}

void StreamSession::send(std::string_view channel, const nlohmann::json& payload) {
    _conn->send(packStreamFrame(channel, payload));
}

void StreamSession::onText(std::string_view text) {
    std::string whyNot;
    auto frame = parseStreamFrame(text, whyNot);
    if (!frame) return drop(whyNot, text);
    // This also stops frames without "_pay", so the handlers may call find() and contains() on an
    // object without checking.
    if (!frame->payload.is_object()) return drop("no \"_pay\" object", text);
    const nlohmann::json& pay = frame->payload;
    // The handlers' own checks come before their first change, so a frame they refuse leaves the
    // session as it was. Exceptions of other types pass through to the caller.
    try {
        if (frame->channel == "_ses") onSession(pay);
        else if (frame->channel == "_hbt") onHeartbeat(pay);
        else if (frame->channel == "_tsy") onTimeSync(pay);
        else if (frame->channel == "_fee") onFeed(pay);
        else if (frame->channel == "_fri") onFriend(pay);
        else if (frame->channel == "gm") onGameMessage(pay);
        else drop("unknown channel", text);
    } catch (const std::invalid_argument& e) {
        drop(e.what(), text);
    }
}

void StreamSession::onClose() { _services.feeds.closeAll(*_conn); }

void StreamSession::onSession(const nlohmann::json& pay) {
    if (stringMember(pay, "_int") != "_ses") throw std::invalid_argument("unknown session intent");
    // A missing id and one that is not a string both read as empty here and skip the GUID check.
    const std::string requested = stringMember(pay, "_ses");
    if (!requested.empty() && !isCompactGuid(requested)) throw std::invalid_argument("session id is not a compact GUID");
    const auto session = _services.store.resolveSession(requested, _services.nowMs());
    _sessionId = session.id;
    // Starts again from the beginning, because a second session request on this connection may
    // bring a different session.
    _serverSent = -1;
    // The client's resume data for "gm": the last server message it holds.
    const nlohmann::json resume = pay.contains("_pay") && pay["_pay"].is_object() ? pay["_pay"] : nlohmann::json::object();
    // The client's position counts only for a resumed session. With a new one, a leftover 7 would
    // make sendServerMessages() ask for messages after 7 and hold back the earlier ones.
    if (auto got = intMember(resume, "gm"); got && session.resumed) {
        _services.store.ackServerMessages(_sessionId, *got);
        _serverSent = *got;
    }
    nlohmann::json channels = nlohmann::json::object();
    if (session.clientReceived >= 0) channels["gm"] = session.clientReceived;
    // Goes out before the waiting game messages, so the client knows its session before the first
    // of them arrives.
    send("_ses", {{"_int", "_ses"}, {"_ses", _sessionId}, {"_pay", channels}});
    log::info("stream " + _conn->remote() + ": session " + _sessionId + (session.resumed ? " resumed" : " new"));
    sendServerMessages();
}

void StreamSession::onHeartbeat(const nlohmann::json& pay) {
    const std::string intent = stringMember(pay, "_int");
    if (intent == "_pin") send("_hbt", {{"_int", "_pon"}});
    else if (intent != "_pon") throw std::invalid_argument("unknown heartbeat intent");
}

void StreamSession::sendTimeProbe() {
    _probeSentMs = _services.nowMs();
    send("_tsy", {{"_int", "_pin"}});
}

void StreamSession::onTimeSync(const nlohmann::json& pay) {
    const std::string intent = stringMember(pay, "_int");
    // An "_opn" in the middle of a running synchronisation drops its results and begins anew.
    if (intent == "_opn") {
        _probesLeft = kTimeProbes;
        _bestRtt = -1;
        sendTimeProbe();
        return;
    }
    if (intent != "_pon") throw std::invalid_argument("unknown time-sync intent");
    // The count is 0 before the first "_opn" and after the closing frame, so a stray answer is not
    // measured against an old probe time.
    if (_probesLeft <= 0) throw std::invalid_argument("time answer without a probe");
    const auto clientMs = intMember(pay, "_pay");
    if (!clientMs) throw std::invalid_argument("time answer is not an integer");
    const int64_t now = _services.nowMs();
    const int64_t rtt = now - _probeSentMs;
    // Half the round trip is also the largest error of the estimate, so only a shorter trip
    // replaces it. Sent at 1000, answered at 1100 with client time 900: the trip is 100 and the
    // offset 1000 + 50 - 900 = 150, the server being ahead.
    if (_bestRtt < 0 || rtt < _bestRtt) {
        _bestRtt = rtt;
        // The client read its clock half-way through the round trip.
        _bestOffset = static_cast<double>(_probeSentMs) + static_cast<double>(rtt) / 2.0 - static_cast<double>(*clientMs);
    }
    // The next probe leaves only after this answer, so _probeSentMs belongs to the one probe that
    // is out. The count runs 2, 1, 0, and the third answer falls through to the result.
    if (--_probesLeft > 0) return sendTimeProbe();
    send("_tsy", {{"_int", "_cls"}, {"_pay", _bestOffset}});
}

void StreamSession::onFeed(const nlohmann::json& pay) {
    const std::string intent = stringMember(pay, "_int");
    if (intent != "_opn" && intent != "_cls") throw std::invalid_argument("unknown feed intent");
    auto ent = pay.find("_ent");
    if (ent == pay.end() || !ent->is_array()) throw std::invalid_argument("no \"_ent\" array");
    // Refuses the whole frame before any entry takes effect, while a bad entry further down is
    // skipped on its own and the rest still count.
    if (ent->size() > kMaxFeedEntries) throw std::invalid_argument("too many feed entries");
    for (const auto& e : *ent) {
        const std::string path = stringMember(e, "_pat");
        const std::string uid = stringMember(e, "_uid");
        if (!plausibleFeed(path, uid)) {
            // The names are unchecked client text here, hence excerpt(); the warning below logs
            // names that passed plausibleFeed().
            log::warning("stream " + _conn->remote() + ": no feed " + excerpt(path) + "-" + excerpt(uid));
            continue;
        }
        if (intent == "_cls") _services.feeds.close(*_conn, path, uid);
        else if (!_services.feeds.open(_conn, path, uid))
            log::warning("stream " + _conn->remote() + ": no feed " + path + "-" + uid);
    }
}

void StreamSession::onFriend(const nlohmann::json& pay) {
    const std::string intent = stringMember(pay, "_int");
    const std::string account = stringMember(pay, "_uid");
    if (!isCompactGuid(account)) throw std::invalid_argument("friend account id is not a compact GUID");
    if (intent == "accept") {
        if (_services.store.acceptInvite(account, _conn->remote(), _services.nowMs()))
            log::info("stream: " + account + " accepted an invitation");
    } else if (intent == "issueReferralAward") {
        // Without an inviter in the result nothing is logged and no feed refresh is asked for.
        if (auto inviter = _services.store.issueReferralAward(account, _services.nowMs())) {
            log::info("stream: referral award granted to " + account + " and " + *inviter);
            _services.changesMade();
        }
    } else {
        throw std::invalid_argument("unknown friend intent");
    }
}

void StreamSession::onGameMessage(const nlohmann::json& pay) {
    if (_sessionId.empty()) throw std::invalid_argument("game message before the session");
    if (stringMember(pay, "_int") == "_ack") {
        const auto idx = intMember(pay, "_ack");
        if (!idx) throw std::invalid_argument("acknowledgement is not an integer");
        // Leaves _serverSent alone, since that tracks what was sent here and not what the client
        // confirmed.
        _services.store.ackServerMessages(_sessionId, *idx);
        return;
    }
    const auto idx = intMember(pay, "_idx");
    if (!idx || *idx < 0) throw std::invalid_argument("game message without an index");
    auto inner = pay.find("_pay");
    if (inner == pay.end() || !inner->is_object()) throw std::invalid_argument("game message without a payload");
    const auto result = _services.store.storeClientMessage(_sessionId, *idx, *inner, _services.nowMs());
    if (result.stored == store::StreamStore::Stored::OutOfOrder)
        log::warning("stream " + _conn->remote() + ": game message " + std::to_string(*idx) + " out of order");
    // Sent whatever became of this message, even out of order, and carries the store's position
    // instead of this frame's index. The client thus learns where the server stands.
    if (result.clientReceived >= 0) send("gm", {{"_int", "_ack"}, {"_ack", result.clientReceived}});
    if (result.stored == store::StreamStore::Stored::Applied) {
        _services.changesMade();
        sendServerMessages();
    }
}

void StreamSession::sendServerMessages() {
    for (auto& m : _services.store.serverMessagesAfter(_sessionId, _serverSent)) {
        nlohmann::json inner = nlohmann::json::parse(m.payload, nullptr, false);
        // An unreadable payload is passed over. With 4, 5 and 6 waiting and 5 unreadable,
        // _serverSent ends at 6 and 5 is not asked for again on this connection.
        if (inner.is_discarded()) continue;
        send("gm", {{"_idx", m.index}, {"_pay", std::move(inner)}});
        // Moved on after each send, so if a later one throws, the position still matches what went
        // out.
        _serverSent = m.index;
    }
}

} // namespace tesra::server
