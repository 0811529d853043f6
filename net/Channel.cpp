/*
 * Wraps payloads in channel frames on the way out and fires received ones on messageEvent, where
 * the subscribed intent map picks the handler.
 */
#include "net/Channel.h"

#include "core/Convert.h"
#include "net/DravoProtocol.h"

namespace Pellix {

Channel::Channel() = default;
Channel::~Channel() = default;

void Channel::install(DravoProtocol* proto) { _proto = proto; }

// The subscription keeps the map's address, so the map must live as long as messageEvent can fire.
void Channel::listen(DravoMsgMap& map) { messageEvent.on(EventBus<DravoMsg>::Cb(&map, &DravoMsgMap::handle)); }

Document Channel::buildMessage(const std::string& channel, const Value& payload) {
    Document d;
    d.set(MessageIds::channel, channel);
    if (!payload.isNull()) d.set(MessageIds::payload, payload);
    return d;
}

std::string Channel::packMsg(const Value& payload) const { return Convert::jsonEncode(buildMessage(id(), payload)); }

std::string Channel::send(const Value& payload) {
    std::string frame = packMsg(payload);
    // Without a protocol the frame is still built and returned, just not sent.
    if (_proto) _proto->send(frame);
    return frame;
}

void Channel::processMessage(DravoProtocol*, const Document& msg) { messageEvent.fire(DravoMsg(msg, this)); }

} // namespace Pellix
