/*
 * Keeps the message streams between game clients and the server, the server data that messages
 * change, and friend referrals. A stream begins with resolveSession(); storeClientMessage() then
 * takes messages in index order and, in the same transaction, applies a server data change and
 * queues its reply. serverMessagesAfter() reads that queue and ackServerMessages() shortens it. An
 * opened invitation or an entered code leads to one referrals row per account, which
 * issueReferralAward() later turns into two grants. The referral code also uses the accounts,
 * grants and documents tables of other areas.
 */
#include "server/store/SqliteStreamStore.h"

#include "server/Ids.h"
#include "server/StreamFrame.h"
#include "server/store/ServerDataChange.h"
#include "server/store/SqliteMigrations.h"
#include "server/store/SqliteStore.h"

namespace tesra::server::store {

// The default -1 means that nothing was received or acknowledged yet, since replies are numbered
// from 0. Message rows are declared to go with their session through ON DELETE CASCADE. awarded
// stays NULL until the reward has been issued.
std::vector<Migration> streamMigrations() {
    return {
        {"stream-1", R"sql(
            CREATE TABLE stream_sessions (
                id              TEXT PRIMARY KEY,
                created         INTEGER NOT NULL,
                seen            INTEGER NOT NULL,
                client_received INTEGER NOT NULL DEFAULT -1,
                server_acked    INTEGER NOT NULL DEFAULT -1,
                server_next     INTEGER NOT NULL DEFAULT 0
            );
            CREATE INDEX stream_sessions_seen ON stream_sessions (seen);
            CREATE TABLE stream_client_messages (
                session TEXT NOT NULL REFERENCES stream_sessions (id) ON DELETE CASCADE,
                idx     INTEGER NOT NULL,
                intent  TEXT NOT NULL,
                body    TEXT NOT NULL,
                at      INTEGER NOT NULL,
                PRIMARY KEY (session, idx)
            );
            CREATE TABLE stream_server_messages (
                session TEXT NOT NULL REFERENCES stream_sessions (id) ON DELETE CASCADE,
                idx     INTEGER NOT NULL,
                body    TEXT NOT NULL,
                PRIMARY KEY (session, idx)
            );
            CREATE TABLE server_data (
                account TEXT PRIMARY KEY,
                doc     TEXT NOT NULL
            );
            CREATE TABLE friend_invites (
                id          INTEGER PRIMARY KEY,
                inviter_pid TEXT NOT NULL,
                remote      TEXT NOT NULL,
                at          INTEGER NOT NULL
            );
            CREATE INDEX friend_invites_remote ON friend_invites (remote, at);
            CREATE TABLE referrals (
                account     TEXT PRIMARY KEY,
                inviter_pid TEXT NOT NULL,
                accepted    INTEGER NOT NULL,
                awarded     INTEGER
            );
        )sql"},
    };
}

namespace {

// Sessions unseen for this long are forgotten (a client that comes back
// after that gets a new session).
constexpr int64_t kSessionLifetimeMs = 30LL * 24 * 3600 * 1000;
// How long an opened invitation link waits for the game to accept it.
constexpr int64_t kInviteLifetimeMs = 7LL * 24 * 3600 * 1000;

// The friend's level ("progression.level") that earns the referral reward.
constexpr int64_t kReferralLevel = 13;

// A grant for the account's device, made in the transaction `tx` (so that a
// reward is granted together with the record that it was).
void addGrant(Db::Write& tx, const std::string& account, const std::string& source, const std::string& doc,
              int64_t nowMs) {
    // If the highest seq is 41 the grant gets 42, and in an empty table it gets 1. When one
    // transaction makes two grants, the second query sees the first insert and goes one higher.
    int64_t seq = 1;
    {
        auto q = tx.prepare("SELECT COALESCE(MAX(seq), 0) + 1 FROM grants");
        if (q.step()) seq = q.int64(0);
    }
    // created_at holds seconds here, hence the division: 1500 ms is stored as 1.
    tx.prepare("INSERT INTO grants (account_id, grant_id, meta, doc, created_at, seq) VALUES (?1, ?2, ?3, ?4, ?5, ?6)")
        .bind(1, account)
        .bind(2, newCompactGuid())
        .bind(3, compactJson({{"source", source}}))
        .bind(4, doc)
        .bind(5, nowMs / 1000)
        .bind(6, seq)
        .run();
    noteChange(tx, "sdata.extdata", account);
}

// The peer address without its port ("1.2.3.4:5678", "::1:5678").
std::string hostOf(const std::string& remote) {
    // Cuts at the last colon, so the colons within "::1:5678" survive and "::1" is left.
    // recordInvite() and acceptInvite() both use this; if they reduced an address differently, an
    // invitation would not be found again.
    const size_t colon = remote.rfind(':');
    return colon == std::string::npos ? remote : remote.substr(0, colon);
}

// Reads inside the caller's write transaction, so that the change made to the document and its
// saving belong to the same unit.
nlohmann::json readServerData(Db::Write& tx, const std::string& account) {
    auto q = tx.prepare("SELECT doc FROM server_data WHERE account = ?1");
    q.bind(1, account);
    if (!q.step()) return nlohmann::json::object();
    // Broken text does not throw but gives a discarded value, so a missing, broken or non-object
    // document reads as an empty object.
    auto doc = nlohmann::json::parse(q.text(0), nullptr, false);
    return doc.is_object() ? doc : nlohmann::json::object();
}

// Applies a "modifyServerData" and queues its reply; other game messages are
// only stored.
void applyGameMessage(Db::Write& tx, const std::string& session, const nlohmann::json& message) {
    if (stringMember(message, "_int") != "modifyServerData") return;
    const std::string account = stringMember(message, "_uid");
    // The reply starts out as a refusal, with _res false and an empty _ent, and echoes _idx, _pat
    // and _pay. contains() has to come first, because operator[] on a const json object must not
    // be given a missing key.
    nlohmann::json reply = {{"_int", "modifyServerData"},
                            {"_res", false},
                            {"_idx", message.contains("_idx") ? message["_idx"] : nlohmann::json("")},
                            {"_ent", nlohmann::json::object()},
                            {"_pat", stringMember(message, "_pat")},
                            {"_pay", message.contains("_pay") && message["_pay"].is_object() ? message["_pay"]
                                                                                              : nlohmann::json::object()}};
    // A malformed account id or a missing _ent skips the change, but the refusal is still queued
    // below, so the client gets an answer.
    if (isCompactGuid(account) && message.contains("_ent")) {
        nlohmann::json doc = readServerData(tx, account);
        // doc is saved whole, and a change noted, when the call returns values. Without them the
        // stored document stays as it was.
        if (auto values = applyServerDataChange(doc, message["_ent"])) {
            tx.prepare("INSERT INTO server_data (account, doc) VALUES (?1, ?2) "
                       "ON CONFLICT (account) DO UPDATE SET doc = excluded.doc")
                .bind(1, account)
                .bind(2, compactJson(doc))
                .run();
            noteChange(tx, "sdata.all", account);
            reply["_res"] = true;
            reply["_ent"] = std::move(*values);
        }
    }
    // server_next is the index for the next reply. If it holds 4, this reply is stored as 4 and
    // the column becomes 5. The read and the update must stay in one transaction, or two replies
    // could claim the same index.
    auto next = tx.prepare("SELECT server_next FROM stream_sessions WHERE id = ?1");
    next.bind(1, session);
    if (!next.step()) return;
    const int64_t idx = next.int64(0);
    tx.prepare("INSERT INTO stream_server_messages (session, idx, body) VALUES (?1, ?2, ?3)")
        .bind(1, session)
        .bind(2, idx)
        .bind(3, compactJson(reply))
        .run();
    tx.prepare("UPDATE stream_sessions SET server_next = ?2 WHERE id = ?1").bind(1, session).bind(2, idx + 1).run();
}

} // namespace

StreamStore::Session SqliteStreamStore::resolveSession(std::string_view requestedId, int64_t nowMs) {
    Db::Write tx(_db);
    Session s;
    // An empty or unknown id is no error: the caller gets a new session and can tell so by
    // resumed.
    if (!requestedId.empty()) {
        auto q = tx.prepare("SELECT client_received FROM stream_sessions WHERE id = ?1");
        q.bind(1, requestedId);
        if (q.step()) {
            s.id = std::string(requestedId);
            s.resumed = true;
            s.clientReceived = q.int64(0);
        }
    }
    if (s.resumed) {
        tx.prepare("UPDATE stream_sessions SET seen = ?2 WHERE id = ?1").bind(1, s.id).bind(2, nowMs).run();
    } else {
        s.id = newCompactGuid();
        // ?2 appears twice, so created and seen both start at nowMs.
        tx.prepare("INSERT INTO stream_sessions (id, created, seen) VALUES (?1, ?2, ?2)")
            .bind(1, s.id)
            .bind(2, nowMs)
            .run();
        // Old sessions are cleared when a new one is made, so a session past its lifetime can
        // still be resumed until that happens. The row just inserted has seen equal to nowMs and
        // is not affected.
        tx.prepare("DELETE FROM stream_sessions WHERE seen < ?1").bind(1, nowMs - kSessionLifetimeMs).run();
    }
    tx.commit();
    return s;
}

StreamStore::ClientMessage SqliteStreamStore::storeClientMessage(const std::string& session, int64_t index,
                                                                 const nlohmann::json& message, int64_t nowMs) {
    Db::Write tx(_db);
    ClientMessage out;
    {
        auto q = tx.prepare("SELECT client_received FROM stream_sessions WHERE id = ?1");
        q.bind(1, session);
        // For an unknown session the result goes back as it was constructed, and nothing is
        // written.
        if (!q.step()) return out;
        out.clientReceived = q.int64(0);
    }
    // The first message of a session may start anywhere: a client keeps its
    // unacknowledged messages, and their numbers, across sessions.
    if (out.clientReceived >= 0 && index <= out.clientReceived) {
        // The message is not applied a second time. With 7 as the last received index, both 5 and
        // 7 end here, and the caller learns from clientReceived that the stream stands at 7.
        out.stored = Stored::Duplicate;
        return out;
    }
    // Refuses a gap: after 7 only 8 is taken, and 9 is not stored. clientReceived still says 7,
    // which tells the caller where to go on. In a new session it is -1 and this test does not
    // apply.
    if (out.clientReceived >= 0 && index != out.clientReceived + 1) return out;
    tx.prepare("INSERT INTO stream_client_messages (session, idx, intent, body, at) VALUES (?1, ?2, ?3, ?4, ?5)")
        .bind(1, session)
        .bind(2, static_cast<int64_t>(index))
        .bind(3, stringMember(message, "_int"))
        .bind(4, compactJson(message))
        .bind(5, nowMs)
        .run();
    tx.prepare("UPDATE stream_sessions SET client_received = ?2, seen = ?3 WHERE id = ?1")
        .bind(1, session)
        .bind(2, static_cast<int64_t>(index))
        .bind(3, nowMs)
        .run();
    // Has to come before the commit. If the message were committed first and applying it then
    // failed, a resend would be dropped as a duplicate and the change would be lost.
    applyGameMessage(tx, session, message);
    tx.commit();
    out.stored = Stored::Applied;
    out.clientReceived = index;
    return out;
}

std::vector<StreamStore::ServerMessage> SqliteStreamStore::serverMessagesAfter(const std::string& session,
                                                                               int64_t after) {
    Db::Read r(_db);
    // after is exclusive: -1 gives the queue from index 0, and 3 starts at 4. Reading removes
    // nothing, so messages come back on each call until they are acknowledged.
    auto q = r.prepare("SELECT idx, body FROM stream_server_messages WHERE session = ?1 AND idx > ?2 ORDER BY idx");
    q.bind(1, session).bind(2, static_cast<int64_t>(after));
    std::vector<ServerMessage> out;
    while (q.step()) out.push_back({q.int64(0), q.text(1)});
    return out;
}

void SqliteStreamStore::ackServerMessages(const std::string& session, int64_t index) {
    Db::Write tx(_db);
    // An acknowledgement covers the given index and those before it, so 5 also removes any of 0 to
    // 4 still queued.
    tx.prepare("DELETE FROM stream_server_messages WHERE session = ?1 AND idx <= ?2")
        .bind(1, session)
        .bind(2, static_cast<int64_t>(index))
        .run();
    // Keeps the larger value: after 7, a late acknowledgement of 5 leaves 7.
    tx.prepare("UPDATE stream_sessions SET server_acked = CASE WHEN server_acked > ?2 THEN server_acked ELSE ?2 END WHERE id = ?1")
        .bind(1, session)
        .bind(2, static_cast<int64_t>(index))
        .run();
    tx.commit();
}

// Reads like readServerData() but in a read transaction, with an empty object for an account that
// has no usable document.
nlohmann::json SqliteStreamStore::serverData(const std::string& account) {
    Db::Read r(_db);
    auto q = r.prepare("SELECT doc FROM server_data WHERE account = ?1");
    q.bind(1, account);
    if (!q.step()) return nlohmann::json::object();
    auto doc = nlohmann::json::parse(q.text(0), nullptr, false);
    return doc.is_object() ? doc : nlohmann::json::object();
}

bool SqliteStreamStore::acceptInvite(const std::string& account, const std::string& remote, int64_t nowMs) {
    Db::Write tx(_db);
    {
        auto q = tx.prepare("SELECT 1 FROM referrals WHERE account = ?1");
        q.bind(1, account);
        if (q.step()) return false;  // one referrer per account
    }
    std::string inviter;
    {
        // Matches the invitation by host, as the port differs between connections. The newest one
        // from the last seven days wins, and the higher id settles equal times.
        auto q = tx.prepare("SELECT inviter_pid FROM friend_invites WHERE remote = ?1 AND at >= ?2 "
                            "ORDER BY at DESC, id DESC LIMIT 1");
        q.bind(1, hostOf(remote)).bind(2, nowMs - kInviteLifetimeMs);
        if (!q.step()) return false;
        inviter = q.text(0);
    }
    tx.prepare("INSERT INTO referrals (account, inviter_pid, accepted) VALUES (?1, ?2, ?3)")
        .bind(1, account)
        .bind(2, inviter)
        .bind(3, nowMs)
        .run();
    tx.commit();
    return true;
}

StreamStore::InviteCode SqliteStreamStore::acceptInviteCode(const std::string& account, const std::string& inviterPid,
                                                           int64_t nowMs) {
    Db::Write tx(_db);
    {
        auto q = tx.prepare("SELECT 1 FROM referrals WHERE account = ?1");
        q.bind(1, account);
        if (q.step()) return InviteCode::AlreadyAccepted;  // one referrer per account
    }
    {
        // An account whose document has not arrived yet has no code of its own.
        auto q = tx.prepare("SELECT CASE WHEN json_valid(doc) THEN json_extract(doc, '$._pid') END FROM accounts "
                            "WHERE id = ?1");
        // json_extract() raises an error on malformed JSON, hence the json_valid() test in the
        // CASE. An invalid document, or one without _pid, gives NULL and so cannot match the
        // entered code.
        q.bind(1, account);
        if (!q.step()) return InviteCode::UnknownAccount;
        // This must be tested before the search below, which leaves out the account itself and
        // would report its own code as UnknownCode.
        if (!q.isNull(0) && q.text(0) == inviterPid) return InviteCode::OwnCode;
    }
    {
        auto q = tx.prepare("SELECT 1 FROM accounts WHERE json_valid(doc) AND json_extract(doc, '$._pid') = ?1 "
                            "AND id <> ?2 LIMIT 1");
        q.bind(1, inviterPid).bind(2, account);
        if (!q.step()) return InviteCode::UnknownCode;
    }
    tx.prepare("INSERT INTO referrals (account, inviter_pid, accepted) VALUES (?1, ?2, ?3)")
        .bind(1, account)
        .bind(2, inviterPid)
        .bind(3, nowMs)
        .run();
    tx.commit();
    return InviteCode::Accepted;
}

// Issues the reward for a referral at most once and returns the inviter's account id. The early
// returns write nothing and leave awarded NULL, so a later call can still succeed.
std::optional<std::string> SqliteStreamStore::issueReferralAward(const std::string& account, int64_t nowMs) {
    Db::Write tx(_db);
    std::string inviterPid;
    {
        auto q = tx.prepare("SELECT inviter_pid FROM referrals WHERE account = ?1 AND awarded IS NULL");
        q.bind(1, account);
        if (!q.step()) return std::nullopt;  // no referral, or awarded before
        inviterPid = q.text(0);
    }
    {
        // The friend must have played far enough, by its stored account.
        auto q = tx.prepare("SELECT json_extract(doc, '$.progression.level') FROM accounts WHERE id = ?1 AND "
                            "json_valid(doc)");
        q.bind(1, account);
        if (!q.step() || q.isNull(0) || q.int64(0) <= kReferralLevel) return std::nullopt;
    }
    std::string inviter;
    {
        // The referral holds the inviter's _pid, but a grant needs an account id, so it is looked
        // up here. Leaving out the account itself means that it cannot be rewarded as its own
        // inviter.
        auto q = tx.prepare("SELECT id FROM accounts WHERE json_valid(doc) AND json_extract(doc, '$._pid') = ?1 "
                            "AND id <> ?2 LIMIT 1");
        q.bind(1, inviterPid).bind(2, account);
        if (!q.step()) return std::nullopt;
        inviter = q.text(0);
    }
    std::string reward = kDefaultReferralReward;
    {
        // A stored config document named friend-reward takes the place of the default. Its text
        // goes into both grants unparsed.
        auto q = tx.prepare("SELECT json FROM documents WHERE topic = 'config' AND owner = 'friend-reward'");
        if (q.step()) reward = q.text(0);
    }
    // The mark and both grants are committed together, so one side is not rewarded without the
    // other, and the mark makes the first query of a later call find nothing.
    tx.prepare("UPDATE referrals SET awarded = ?2 WHERE account = ?1").bind(1, account).bind(2, nowMs).run();
    addGrant(tx, account, "friend-invite", reward, nowMs);
    addGrant(tx, inviter, "friend-accepted", reward, nowMs);
    tx.commit();
    return inviter;
}

void SqliteStreamStore::recordInvite(const std::string& inviterPid, const std::string& remote, int64_t nowMs) {
    Db::Write tx(_db);
    tx.prepare("INSERT INTO friend_invites (inviter_pid, remote, at) VALUES (?1, ?2, ?3)")
        .bind(1, inviterPid)
        .bind(2, hostOf(remote))
        .bind(3, nowMs)
        .run();
    // Deletes what lies before the limit, while acceptInvite() takes what is at or after it, so
    // for the same nowMs no usable invitation is lost.
    tx.prepare("DELETE FROM friend_invites WHERE at < ?1").bind(1, nowMs - kInviteLifetimeMs).run();
    tx.commit();
}

} // namespace tesra::server::store
