#pragma once
// What the realtime side keeps in storage: sessions with their guaranteed
// message counters, the server's unacknowledged messages, and the effects of
// the client's messages. Every operation is atomic; implementations are
// thread-safe.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace tesra::server::store {

// What an accepted invitation grants to both players unless an operator set
// another reward (admin friends reward).
inline constexpr const char* kDefaultReferralReward = R"({"funds":{"gold":325}})";

class StreamStore {
public:
    virtual ~StreamStore() = default;

    struct Session {
        std::string id;
        bool resumed = false;
        int64_t clientReceived = -1;  // highest client "gm" index stored, −1 for none
    };
    // The session stored under `requestedId` (resumed), or a new one with a
    // fresh id when there is none (an empty or unknown id).
    virtual Session resolveSession(std::string_view requestedId, int64_t nowMs) = 0;

    enum class Stored { Applied, Duplicate, OutOfOrder };
    struct ClientMessage {
        Stored stored = Stored::OutOfOrder;
        int64_t clientReceived = -1;  // the index to acknowledge
    };
    // Stores the client's guaranteed message `index` once, in order (index =
    // clientReceived + 1), and applies it in the same transaction: a
    // "modifyServerData" adds its numbers to the account's server data and
    // queues the reply as a server message. An index already stored is a
    // Duplicate (nothing applied); a later one is OutOfOrder.
    virtual ClientMessage storeClientMessage(const std::string& session, int64_t index,
                                             const nlohmann::json& message, int64_t nowMs) = 0;

    struct ServerMessage {
        int64_t index;
        std::string payload;  // the game message as compact JSON
    };
    // Server messages of the session with an index above `after`, in order.
    virtual std::vector<ServerMessage> serverMessagesAfter(const std::string& session, int64_t after) = 0;
    // The client has received every server message up to `index`.
    virtual void ackServerMessages(const std::string& session, int64_t index) = 0;

    // The account's server data document ("sdata.all"), {} when it has none.
    virtual nlohmann::json serverData(const std::string& account) = 0;

    // An invitation link of the player `inviterPid` opened from `remote`.
    virtual void recordInvite(const std::string& inviterPid, const std::string& remote, int64_t nowMs) = 0;
    // Friend invitations. An invitation opened from `remote` (the peer
    // address of the one who opened the link) becomes the accepting
    // account's referral; true when one was accepted now.
    virtual bool acceptInvite(const std::string& account, const std::string& remote, int64_t nowMs) = 0;
    // An invitation code typed in the game: the inviter's public id. It
    // becomes the account's referral unless the account has one already, the
    // code is the account's own, or no account has that public id.
    enum class InviteCode { Accepted, AlreadyAccepted, OwnCode, UnknownCode, UnknownAccount };
    virtual InviteCode acceptInviteCode(const std::string& account, const std::string& inviterPid, int64_t nowMs) = 0;
    // Grants the configured reward to the account and its inviter, once per
    // referral, when the account has accepted an invitation and reached the
    // level the reward asks for. The inviter's account id when granted now.
    virtual std::optional<std::string> issueReferralAward(const std::string& account, int64_t nowMs) = 0;
};

} // namespace tesra::server::store
