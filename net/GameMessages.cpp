/*
 * Numbers outgoing messages, keeps them in a MessageBuffer until acknowledged, and acknowledges
 * incoming ones before handing them to the game. send() saves each frame whether or not the
 * session is resolved; onResume releases what the server already has and sends the rest.
 * GameMessages adds a handler map on top of appMessageEvent.
 */
#include "net/GameMessages.h"

#include "core/Convert.h"
#include "net/Channels.h"
#include "net/DravoProtocol.h"
#include "net/ServerData.h"

namespace Pellix {

namespace {
// An int index, or nullopt for anything that is not a whole number.
std::optional<std::int32_t> indexOf(const Value& v) {
    if (!v.isNumber()) return std::nullopt;
    // A failed conversion becomes nullopt, so a bad index from the server is ignored instead of
    // throwing through the receive path.
    try {
        return Convert::ChangeType<std::int32_t>(v);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}
} // namespace

void GuaranteedMessageChannel::install(DravoProtocol* proto) {
    Channel::install(proto);
    _map = DravoMsgMap({{MessageIds::ack, [this](const DravoMsg& e) { _onAck(e); }}},
                       [this](const DravoMsg& e) { _onAppMessage(e); });
    listen(_map);
}

// The index is read before save() advances it: with next at 4, the frame carries 4, is stored
// under 4, and next becomes 5. Saving comes before sending, so a frame lost with the connection
// can be sent again.
std::string GuaranteedMessageChannel::send(const Value& payload) {
    const bool resolved = _proto && _proto->channel<SessionChannel>().isResolved();
    Document wrapped;
    wrapped.set(MessageIds::index, _messages.next);
    wrapped.set(MessageIds::payload, payload);
    std::string frame = packMsg(wrapped);
    _messages.save(frame);
    if (resolved && _proto) _proto->send(frame);
    return frame;
}

void GuaranteedMessageChannel::_onAck(const DravoMsg& e) {
    if (auto idx = indexOf(e.msg.get(MessageIds::ack))) _messages.ack(*idx);
}

void GuaranteedMessageChannel::_onAppMessage(const DravoMsg& e) {
    const auto idx = indexOf(e.msg.get(MessageIds::index));
    const Value& inner = e.msg.get(MessageIds::payload);
    if (!idx || !inner.isDocument()) return;
    _lastRecvd = *idx;
    Document ack;
    ack.set(MessageIds::intent, MessageIds::ack);
    ack.set(MessageIds::ack, *idx);
    // The base class send is named explicitly; this class's own send would number the
    // acknowledgement and keep it for resending.
    Channel::send(ack);
    appMessageEvent.fire(DravoMsg(inner.asDocument(), this));
}

Value GuaranteedMessageChannel::pack() const {
    Document d;
    d.set("l", _lastRecvd);
    d.set("m", _messages.pack());
    return d;
}

void GuaranteedMessageChannel::unpack(const Value& data) {
    if (!data.isDocument()) return;
    const Document& d = data.asDocument();
    if (auto l = indexOf(d.get("l"))) _lastRecvd = *l;
    if (const Value& m = d.get("m"); m.isDocument()) _messages.unpack(m.asDocument());
}

Value GuaranteedMessageChannel::resumeData() const {
    // -1 means nothing has been received yet, and null is offered in its place.
    if (_lastRecvd >= 0) return Value(_lastRecvd);
    return nullptr;
}

void GuaranteedMessageChannel::onResume(const Value& ack) {
    // Without a usable index, -1 is below any `last` counted from 0, so nothing is released and
    // every kept frame is sent again.
    _messages.ack(indexOf(ack).value_or(-1));
    _messages.resend([this](const std::string& frame) {
        if (_proto) _proto->send(frame);
    });
}

GameMessages::GameMessages(Handlers serverDataHandlers, Callbacks msgCallbacks, ServerData* serverData)
    : _serverDataHandlers(std::move(serverDataHandlers)), _serverData(serverData), _appMap(std::move(msgCallbacks)) {}

void GameMessages::install(DravoProtocol* proto) {
    GuaranteedMessageChannel::install(proto);
    // Set after construction, so it replaces a callback passed in under the same name. The
    // ServerData pointer is not owned and must stay valid while messages arrive.
    _appMap.map()["modifyServerData"] = [this](const DravoMsg& e) {
        if (_serverData) _serverData->handleServerDataRoundTripResponse(e, _serverDataHandlers);
    };
    appMessageEvent.on(EventBus<DravoMsg>::Cb(&_appMap, &DravoMsgMap::handle));
}

} // namespace Pellix
