#pragma once
// The protocol's own channels: session handshake, heartbeat, time sync and
// friends.

#include <functional>
#include <string>

#include "net/Channel.h"

namespace Pellix {

// "_ses": asks for a session on every connection and records the answer.
class SessionChannel : public RawMessageChannel {
public:
    std::string id() const override { return ChannelIds::sessionChannel; }
    void install(DravoProtocol* proto) override;
    void sendSessionMessage();

    EventBus<SessionChannel*> sessionResolvedEvent;
    const std::string& sessionid() const { return _sessionid; }
    bool isResolved() const { return _isResolved; }
    bool isResumed() const { return _isResumed; }

private:
    void _onSession(const DravoMsg& e);
    DravoMsgMap _map;
    std::string _sessionid;
    bool _isResolved = false;
    bool _isResumed = false;
};

// "_hbt": pings from the silence watch; the server's pings are answered.
class HeartbeatChannel : public RawMessageChannel {
public:
    std::string id() const override { return ChannelIds::heartbeatChannel; }
    void install(DravoProtocol* proto) override;
    void sendPing();

private:
    DravoMsgMap _map;
};

// "_tsy": answers the server's time probes; the server sends back the
// offset of its clock from ours, in milliseconds.
class TimeSyncChannel : public RawMessageChannel {
public:
    std::string id() const override { return ChannelIds::timesyncChannel; }
    void install(DravoProtocol* proto) override;
    void onResume(const Value&) override { start(); }
    void start();
    double offset() const { return _offset; }

private:
    DravoMsgMap _map;
    double _offset = 0;
};

// "_fri": accepting friend invitations and asking for the referral award.
// The answers come back as account data, not on this channel.
class FriendChannel : public RawMessageChannel {
public:
    struct Identity {
        std::function<std::string()> accountId;
        std::function<std::string()> os;      // operating-system description
        std::function<std::string()> device;  // device model
    };

    std::string id() const override { return ChannelIds::friendChannel; }
    void setIdentity(Identity identity) { _identity = std::move(identity); }
    void acceptInvite();
    void issueReferralAward();

private:
    static std::string read(const std::function<std::string()>& f) { return f ? f() : std::string(); }
    Identity _identity;
};

} // namespace Pellix
