#pragma once
// Pellix::Channel — one named conversation inside the realtime protocol. It
// builds its frames, receives the payloads the protocol routes to it (fired on
// messageEvent as DravoMsg, which the channel's DravoMsgMap dispatches by
// intent), and takes part in session resumption.

#include <string>

#include "core/EventBus.h"
#include "core/Value.h"
#include "net/DravoMsg.h"

namespace Pellix {

class DravoProtocol;

class Channel {
public:
    Channel();
    virtual ~Channel();
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;

    virtual std::string id() const = 0;
    virtual void install(DravoProtocol* proto);
    // Sends the payload (null: no "_pay") on the current connection; returns
    // the frame text.
    virtual std::string send(const Value& payload);
    virtual Value pack() const { return nullptr; }
    virtual void unpack(const Value&) {}
    // What the session request carries for this channel; null: nothing.
    virtual Value resumeData() const { return nullptr; }
    virtual void onResume(const Value&) {}
    virtual void onClose() {}

    // {"_cha": channel} with "_pay": payload unless the payload is null.
    static Document buildMessage(const std::string& channel, const Value& payload);
    std::string packMsg(const Value& payload) const;
    void processMessage(DravoProtocol* proto, const Document& msg);

    DravoProtocol* proto() const { return _proto; }
    EventBus<DravoMsg> messageEvent;

protected:
    // Subscribes the channel's intent map to messageEvent.
    void listen(DravoMsgMap& map);

    DravoProtocol* _proto = nullptr;
};

class RawMessageChannel : public Channel {};

} // namespace Pellix
