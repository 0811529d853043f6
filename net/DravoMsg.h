#pragma once
// The realtime protocol's vocabulary: channel ids, message keys, one received
// message (DravoMsg) and its dispatch by intent (DravoMsgMap).
//
// Every frame is one compact JSON object {"_cha": channel id, "_pay": payload};
// inside the payload "_int" names the message's intent.

#include <functional>
#include <map>
#include <string>

#include "core/Value.h"

namespace Pellix {

class Channel;

namespace ChannelIds {
inline const std::string heartbeatChannel = "_hbt";
inline const std::string timesyncChannel = "_tsy";
inline const std::string sessionChannel = "_ses";
inline const std::string feedChannel = "_fee";
inline const std::string iapChannel = "_iap";  // reserved
inline const std::string friendChannel = "_fri";
} // namespace ChannelIds

namespace MessageIds {
inline const std::string channel = "_cha";
inline const std::string payload = "_pay";
inline const std::string intent = "_int";
inline const std::string ack = "_ack";
inline const std::string index = "_idx";
inline const std::string ping = "_pin";
inline const std::string pong = "_pon";
inline const std::string session = "_ses";
inline const std::string entries = "_ent";
inline const std::string uid = "_uid";
inline const std::string path = "_pat";
inline const std::string init = "_ini";
inline const std::string update = "_upd";
inline const std::string open = "_opn";
inline const std::string close = "_cls";
inline const std::string result = "_res";
} // namespace MessageIds

struct DravoMsg {
    Document msg;               // the payload
    Channel* channel = nullptr; // the channel that received it
    std::string intent;         // msg["_int"], or empty

    DravoMsg() = default;
    DravoMsg(Document m, Channel* ch);
};

class DravoMsgMap {
public:
    using Handler = std::function<void(const DravoMsg&)>;

    explicit DravoMsgMap(std::map<std::string, Handler> map = {}, Handler unhandled = {})
        : _map(std::move(map)), _unhandled(std::move(unhandled)) {}

    // The handler of the message's intent, else the unhandled one, if any.
    void handle(const DravoMsg& e);

    std::map<std::string, Handler>& map() { return _map; }

private:
    std::map<std::string, Handler> _map;
    Handler _unhandled;
};

} // namespace Pellix
