#pragma once
// Pellix::DravoProtocol — the realtime channel to the game server over one
// WebSocket, main thread only.
//
//   DravoProtocol proto(std::make_unique<WebSocket>(base + "/stream"));
//   proto.connectedEvent.on(...);
//   proto.start();                      // connects, and reconnects while listening
//   proto.channel<FriendChannel>().acceptInvite();
//
// On every open it pings and asks for a session (carrying each channel's
// resume data); the answer resumes the channels. Received frames go to the
// channel their "_cha" names; frames that are not JSON objects, lack "_cha" or
// "_pay", or name no installed channel are dropped. Silence watch: 5 s without
// a frame sends a ping, and 5 s more without one closes the connection, which
// is then replaced at once (no back-off). Timers run on the per-frame bus
// against engine::Clock.

#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/EventBus.h"
#include "core/Timer.h"
#include "net/Channel.h"
#include "net/WebSocket.h"

namespace Pellix {

class DravoProtocol {
public:
    static constexpr double CONNECT_TIMEOUT_SECONDS = 5.0;
    static constexpr double SILENCE_SECONDS = 5.0;

    // Installs, in order: session, heartbeat, time sync, feed, friend.
    explicit DravoProtocol(std::unique_ptr<WebSocket> conn);
    ~DravoProtocol();
    DravoProtocol(const DravoProtocol&) = delete;
    DravoProtocol& operator=(const DravoProtocol&) = delete;

    // Installs the channel; one with the same id or type replaces the earlier.
    template <class T>
    T& addChannel(std::unique_ptr<T> channel) {
        T& ch = *channel;
        ch.install(this);
        _adopt(std::type_index(typeid(T)), std::move(channel));
        return ch;
    }
    // The channel added under type T; std::out_of_range when there is none.
    template <class T>
    T& channel() const {
        return static_cast<T&>(*_channelsByType.at(std::type_index(typeid(T))));
    }
    // The installed channel with that id, or nullptr.
    Channel* channelById(const std::string& id) const;

    void start();
    void stop();
    void requestSession();
    void replaceConn(std::unique_ptr<WebSocket> conn);
    Document onSessionRequest() const;
    void onResume(const Value& perChannelResumeData);
    void onData(const std::optional<std::string>& data);
    void onClose();

    // Sends a frame on the current connection (dropped when there is none).
    void send(const std::string& frame);

    WebSocket* conn() const { return _conn.get(); }
    bool connected() const { return _conn && _conn->connected(); }
    std::string connectionid() const { return _conn ? _conn->id() : std::string(); }
    bool isListening() const { return _isListening; }

    EventBus<DravoProtocol*> connectedEvent;
    EventBus<DravoProtocol*> disconnectedEvent;

    // Frames received and dropped (not JSON, unknown channel...) since
    // construction.
    std::size_t receivedFrames() const { return _received; }
    std::size_t droppedFrames() const { return _dropped; }

private:
    void _adopt(std::type_index type, std::unique_ptr<Channel> channel);
    void _connect();
    void _onConnected(bool ok);
    void _restartDiscoTimer();
    void _sendPing();
    void _cancelDiscoTimer();
    void _onQuiet(const Object&);
    void _onCloseGuard(const Object&);
    void _drop(const std::string& why, const std::string& frame);

    std::string _url;
    std::unique_ptr<WebSocket> _conn;
    std::unique_ptr<WebSocket> _stopping;  // a stopped connection, until it reports its end
    bool _isListening = false;
    std::vector<std::unique_ptr<Channel>> _owned;
    std::vector<std::pair<std::string, Channel*>> _channels;
    std::unordered_map<std::type_index, Channel*> _channelsByType;
    // The silence watch: at most one of the two runs (`_discoTimer` points at
    // it). They are never destroyed while the frame bus fires (a timer in the
    // firing's snapshot would still be called).
    Timer _quietTimer;
    Timer _closeGuard;
    Timer* _discoTimer = nullptr;
    std::size_t _received = 0;
    std::size_t _dropped = 0;
};

} // namespace Pellix
