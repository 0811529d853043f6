/*
 * Puts the stream storage operations on top of one database handle. The class has no members for
 * sessions, counters or messages: the Db reference is its only field, and it is shared by the
 * session, message, invitation and referral calls alike.
 */
#pragma once
// The SQLite backend of StreamStore (tables in streamMigrations()).

#include "server/store/Db.h"
#include "server/store/StreamStore.h"

namespace tesra::server::store {

class SqliteStreamStore : public StreamStore {
public:
    explicit SqliteStreamStore(Db& db) : _db(db) {}

    Session resolveSession(std::string_view requestedId, int64_t nowMs) override;
    ClientMessage storeClientMessage(const std::string& session, int64_t index, const nlohmann::json& message,
                                     int64_t nowMs) override;
    std::vector<ServerMessage> serverMessagesAfter(const std::string& session, int64_t after) override;
    void ackServerMessages(const std::string& session, int64_t index) override;
    nlohmann::json serverData(const std::string& account) override;
    bool acceptInvite(const std::string& account, const std::string& remote, int64_t nowMs) override;
    InviteCode acceptInviteCode(const std::string& account, const std::string& inviterPid, int64_t nowMs) override;
    std::optional<std::string> issueReferralAward(const std::string& account, int64_t nowMs) override;
    void recordInvite(const std::string& inviterPid, const std::string& remote, int64_t nowMs) override;

private:
    // Borrowed, not owned: the Db passed to the constructor must outlive this store.
    Db& _db;
};

} // namespace tesra::server::store
