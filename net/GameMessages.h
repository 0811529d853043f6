#pragma once
// Guaranteed delivery: every frame is numbered and kept until the server
// acknowledges it, and sent again after each session resolution; every server
// message is acknowledged at once and its index offered at the next session
// request. GameMessages ("gm") carries the game's messages and hosts the
// server-data round trip. The saved frames live in memory only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "net/Channel.h"
#include "net/MessageBuffer.h"

namespace Pellix {

class ServerData;
class ServerDataHandler;

class GuaranteedMessageChannel : public Channel {
public:
    void install(DravoProtocol* proto) override;
    // Numbers the payload, saves the frame and sends it once the session is
    // resolved (else it waits for the resolution). Returns the frame text.
    std::string send(const Value& payload) override;
    Value pack() const override;
    void unpack(const Value& data) override;
    Value resumeData() const override;
    void onResume(const Value& ack) override;

    EventBus<DravoMsg> appMessageEvent;
    const MessageBuffer& messages() const { return _messages; }
    std::int32_t lastRecvd() const { return _lastRecvd; }

private:
    void _onAck(const DravoMsg& e);
    void _onAppMessage(const DravoMsg& e);
    DravoMsgMap _map;
    MessageBuffer _messages;
    std::int32_t _lastRecvd = -1;
};

class GameMessages : public GuaranteedMessageChannel {
public:
    using Handlers = std::map<std::string, std::shared_ptr<ServerDataHandler>>;
    using Callbacks = std::map<std::string, DravoMsgMap::Handler>;

    // `serverData` receives the replies of its round trips (may be null).
    explicit GameMessages(Handlers serverDataHandlers = {}, Callbacks msgCallbacks = {},
                          ServerData* serverData = nullptr);
    std::string id() const override { return "gm"; }
    void install(DravoProtocol* proto) override;

private:
    Handlers _serverDataHandlers;
    ServerData* _serverData;
    DravoMsgMap _appMap;
};

} // namespace Pellix
