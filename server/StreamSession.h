#pragma once
// One /stream connection's side of the realtime protocol: takes each text
// message the client sends and answers on the same connection.
//
// Channels: "_ses" (session resolve or resume, with each channel's resume
// data), "_hbt" (pings answered), "_tsy" (time probes; the result is the
// server's clock minus the client's, in ms), "_fee" (feeds, see FeedHub),
// "_fri" (friend invitations) and "gm" (guaranteed game messages,
// acknowledged once stored). A frame the server cannot use is dropped with
// one log line. Calls come one at a time (the transport's guarantee).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tesra::server {

class FeedHub;
namespace store {
class StreamStore;
}
class WebSocketConnection;

struct StreamServices {
    store::StreamStore& store;
    FeedHub& feeds;
    // Unix milliseconds (wall clock). Injectable for tests.
    std::function<int64_t()> nowMs;
    // Called after this connection stored a change that open feeds must
    // hear of (the store logged it): feeds are refreshed soon after.
    std::function<void()> changesMade;
};

class StreamSession {
public:
    // Time probes sent per synchronisation; the one with the shortest round
    // trip gives the offset.
    static constexpr int kTimeProbes = 3;

    StreamSession(StreamServices& services, std::shared_ptr<WebSocketConnection> conn);

    void onText(std::string_view text);
    void onClose();

    const std::string& sessionId() const { return _sessionId; }

private:
    void drop(std::string_view why, std::string_view text);
    void onSession(const nlohmann::json& pay);
    void onHeartbeat(const nlohmann::json& pay);
    void onTimeSync(const nlohmann::json& pay);
    void onFeed(const nlohmann::json& pay);
    void onFriend(const nlohmann::json& pay);
    void onGameMessage(const nlohmann::json& pay);
    void sendTimeProbe();
    void sendServerMessages();
    void send(std::string_view channel, const nlohmann::json& payload);

    StreamServices& _services;
    std::shared_ptr<WebSocketConnection> _conn;
    std::string _sessionId;  // empty until the session request
    int64_t _serverSent = -1;  // highest server "gm" index sent on this connection
    // Time synchronisation: the probe out, and the best result so far.
    int64_t _probeSentMs = 0;
    int _probesLeft = 0;
    int64_t _bestRtt = -1;
    double _bestOffset = 0;
};

} // namespace tesra::server
