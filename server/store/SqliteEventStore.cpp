/*
 * Runs timed score events in which players compete in brackets of limited size. An event has
 * numbered runs (iterations); a player's first score in a run places them in a bracket, and later
 * scores add to that same entry. Ranks are not stored but worked out from the entries whenever a
 * board is read or a prize is claimed. A claim marks the entry and records its prize, after which
 * the player's next older unclaimed run comes up. Changes go through one Db::Write each, so the
 * entries and the member counts of brackets move together.
 */
#include "server/store/SqliteEventStore.h"

#include "server/Ids.h"
#include "server/StreamFrame.h"
#include "server/store/SqliteMigrations.h"

namespace tesra::server::store {

// The primary key of event_entries allows an account one entry per run of an event. A NULL in
// claimed means the prize is still to be taken, and several queries here depend on that.
std::vector<Migration> eventMigrations() {
    return {
        {"events-1", R"sql(
            CREATE TABLE events (
                eid          TEXT PRIMARY KEY,
                start        INTEGER NOT NULL,
                duration     INTEGER NOT NULL,
                delay        INTEGER NOT NULL,
                looping      INTEGER NOT NULL,
                bracket_size INTEGER NOT NULL,
                client_data  TEXT NOT NULL,
                ended        INTEGER NOT NULL DEFAULT 0
            );
            CREATE TABLE event_brackets (
                id        TEXT PRIMARY KEY,
                eid       TEXT NOT NULL,
                iteration INTEGER NOT NULL,
                members   INTEGER NOT NULL,
                seq       INTEGER NOT NULL
            );
            CREATE INDEX event_brackets_run ON event_brackets (eid, iteration, seq);
            CREATE TABLE event_entries (
                eid       TEXT NOT NULL,
                iteration INTEGER NOT NULL,
                account   TEXT NOT NULL,
                bracket   TEXT NOT NULL REFERENCES event_brackets (id),
                pid       TEXT NOT NULL,
                name      TEXT NOT NULL,
                fbid      TEXT NOT NULL,
                img       INTEGER NOT NULL,
                score     INTEGER NOT NULL,
                reached   INTEGER NOT NULL,
                claimed   INTEGER,
                prize     TEXT,
                PRIMARY KEY (eid, iteration, account)
            );
            CREATE INDEX event_entries_bracket ON event_entries (bracket, score DESC, reached);
            CREATE INDEX event_entries_account ON event_entries (account, eid, iteration);
        )sql"},
    };
}

namespace {

// Rows of a leaderboard answer (the player's own row is added when lower).
constexpr int64_t kLeaderboardRows = 100;
// The most a single post may add; a larger delta is refused, not cut down.
constexpr int64_t kMaxDelta = 1000000;
constexpr int64_t kMaxScore = 2000000000;  // the game reads scores as 32-bit ints

// A template so that it works in a read as well as in an open write, where it sees the state the
// write itself works on.
template <class Tx>
std::optional<EventDefinition> loadEvent(Tx& tx, const std::string& eid) {
    auto q = tx.prepare(
        "SELECT eid, start, duration, delay, looping, bracket_size, client_data, ended FROM events WHERE eid = ?1");
    q.bind(1, eid);
    if (!q.step()) return std::nullopt;
    EventDefinition d;
    d.eid = q.text(0);
    d.schedule = {q.int64(1), q.int64(2), q.int64(3), q.int64(4) != 0};
    d.bracketSize = static_cast<int>(q.int64(5));
    // With exceptions turned off, unreadable text gives a discarded value. That is not an object
    // either, so the next line turns it into {} and callers can count on an object.
    d.clientData = nlohmann::json::parse(q.text(6), nullptr, false);
    if (!d.clientData.is_object()) d.clientData = nlohmann::json::object();
    d.ended = q.int64(7) != 0;
    return d;
}

// The account is used to find a player's own row and is left out of the JSON built here, which
// names players by pid.
struct Row {
    std::string account, pid, name, fbid;
    int64_t img, score;
};

// The bracket's rows in rank order: higher score first, then who got there
// first.
template <class Tx>
std::vector<Row> bracketRows(Tx& tx, const std::string& bracket) {
    // The pid settles ties in both score and time, so equal rows do not swap ranks between two
    // reads.
    auto q = tx.prepare("SELECT account, pid, name, fbid, img, score FROM event_entries WHERE bracket = ?1 "
                        "ORDER BY score DESC, reached, pid");
    q.bind(1, bracket);
    std::vector<Row> rows;
    while (q.step()) rows.push_back({q.text(0), q.text(1), q.text(2), q.text(3), q.int64(4), q.int64(5)});
    return rows;
}

template <class Tx>
nlohmann::json leaderboardJson(Tx& tx, const std::string& bracket, const std::string& account) {
    auto b = tx.prepare("SELECT eid, iteration FROM event_brackets WHERE id = ?1");
    b.bind(1, bracket);
    if (!b.step()) return nlohmann::json::object();
    const std::string eid = b.text(0);
    const int64_t iteration = b.int64(1);
    auto def = loadEvent(tx, eid);
    // An object keyed by pid does not keep the rank order of the rows; a reader has to sort by
    // score again.
    nlohmann::json entries = nlohmann::json::object();
    const auto rows = bracketRows(tx, bracket);
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        // The loop goes on past the limit because the player's own row may be anywhere below it.
        // In a bracket of 150 with the player at index 120, the answer holds indexes 0 to 99 and
        // 120, so 101 entries.
        if (static_cast<int64_t>(i) >= kLeaderboardRows && r.account != account) continue;
        entries[r.pid] = {{"pid", r.pid}, {"name", r.name}, {"fbid", r.fbid}, {"img", r.img}, {"score", r.score}};
    }
    return {{"id", bracket},
            {"eid", eid},
            {"iteration", iteration},
            {"entries", std::move(entries)},
            {"client_data", def ? def->clientData : nlohmann::json::object()}};
}

// The bracket of the account's latest unclaimed run of the event, or "".
template <class Tx>
std::string latestBracket(Tx& tx, const std::string& eid, const std::string& account, bool unclaimedOnly) {
    // With unclaimedOnly false, claimed runs count too, so a player's last board can still be
    // found after its prize was taken.
    auto q = tx.prepare(unclaimedOnly ? "SELECT bracket FROM event_entries WHERE account = ?1 AND eid = ?2 AND "
                                        "claimed IS NULL ORDER BY iteration DESC LIMIT 1"
                                      : "SELECT bracket FROM event_entries WHERE account = ?1 AND eid = ?2 "
                                        "ORDER BY iteration DESC LIMIT 1");
    q.bind(1, account).bind(2, eid);
    return q.step() ? q.text(0) : std::string();
}

// A refusal carries its reason in "result". On success postScore() sets "result" to an empty
// string, while claim() answers an empty object.
nlohmann::json refusal(const char* reason) { return {{"result", reason}}; }

} // namespace

// Replaces the whole definition of an existing event, including ended, so defining it again with
// ended false reopens it. Brackets and entries stay as they are: a new bracket size only decides
// who may still join.
void SqliteEventStore::defineEvent(const EventDefinition& d) {
    Db::Write tx(_db);
    tx.prepare("INSERT INTO events (eid, start, duration, delay, looping, bracket_size, client_data, ended) "
               "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8) ON CONFLICT (eid) DO UPDATE SET start = excluded.start, "
               "duration = excluded.duration, delay = excluded.delay, looping = excluded.looping, "
               "bracket_size = excluded.bracket_size, client_data = excluded.client_data, ended = excluded.ended")
        .bind(1, d.eid)
        .bind(2, d.schedule.start)
        .bind(3, d.schedule.duration)
        .bind(4, d.schedule.delay)
        .bind(5, d.schedule.looping ? 1 : 0)
        .bind(6, d.bracketSize)
        .bind(7, compactJson(d.clientData))
        .bind(8, d.ended ? 1 : 0)
        .run();
    tx.commit();
}

std::vector<EventDefinition> SqliteEventStore::events() {
    std::vector<std::string> ids;
    {
        Db::Read r(_db);
        auto q = r.prepare("SELECT eid FROM events ORDER BY eid");
        while (q.step()) ids.push_back(q.text(0));
    }
    std::vector<EventDefinition> out;
    // This second read may see newer data than the one that collected the ids, so an id that is no
    // longer found is skipped.
    Db::Read r(_db);
    for (const auto& id : ids)
        if (auto d = loadEvent(r, id)) out.push_back(std::move(*d));
    return out;
}

bool SqliteEventStore::endEvent(const std::string& eid) {
    Db::Write tx(_db);
    tx.prepare("UPDATE events SET ended = 1 WHERE eid = ?1").bind(1, eid).run();
    // SQLite counts matched rows even if their values stay the same, so ending an event twice
    // returns true both times; false means the eid is unknown.
    const bool found = tx.changes() > 0;
    tx.commit();
    return found;
}

// Definitions and boards come from one read transaction and so fit together. An event that is over
// or ended drops out of defs, but its board stays as long as the player has an unclaimed entry.
nlohmann::json SqliteEventStore::current(const std::string& account, int64_t nowMs) {
    Db::Read r(_db);
    nlohmann::json defs = nlohmann::json::object();
    std::vector<std::string> ids;
    {
        auto q = r.prepare("SELECT eid FROM events WHERE ended = 0 ORDER BY eid");
        while (q.step()) ids.push_back(q.text(0));
    }
    for (const auto& id : ids)
        if (auto d = loadEvent(r, id); d && !d->schedule.over(nowMs)) defs[id] = d->toJson();
    nlohmann::json boards = nlohmann::json::object();
    std::vector<std::pair<std::string, std::string>> mine;  // eid, bracket
    {
        // Picks the highest unclaimed iteration per event, the same one claim() would settle. With
        // runs 3 and 5 unclaimed only the board of 5 is shown, and 3 appears once 5 is claimed.
        auto q = r.prepare("SELECT eid, bracket FROM event_entries e WHERE account = ?1 AND claimed IS NULL AND "
                           "iteration = (SELECT MAX(iteration) FROM event_entries x WHERE x.account = e.account "
                           "AND x.eid = e.eid AND x.claimed IS NULL) ORDER BY eid");
        q.bind(1, account);
        while (q.step()) mine.emplace_back(q.text(0), q.text(1));
    }
    for (const auto& [eid, bracket] : mine) boards[eid] = leaderboardJson(r, bracket, account);
    return {{"defs", std::move(defs)}, {"leaderboards", std::move(boards)}};
}

nlohmann::json SqliteEventStore::postScore(const std::string& eid, const EventPlayer& player, int64_t iteration,
                                           int64_t delta, int64_t nowMs) {
    // Checked before the writer is taken, so a bad value never queues. Zero is allowed: it enters
    // the player in the run or refreshes their name and picture without scoring.
    if (delta < 0 || delta > kMaxDelta) return refusal("bad-delta");
    Db::Write tx(_db);
    auto def = loadEvent(tx, eid);
    if (!def) return refusal("no-event");
    if (def->ended || def->schedule.over(nowMs)) return refusal("ended");
    const int64_t run = def->schedule.iteration(nowMs);
    // The caller names the run it played, so points from run 4 that arrive during run 5 are
    // refused instead of counting for the wrong run.
    if (iteration != run) return refusal("wrong-iteration");
    // The current run need not be open: before its start the answer is "not-started", otherwise
    // "ended". This is the last refusal, and nothing has been written up to here.
    if (!def->schedule.active(run, nowMs))
        return refusal(nowMs < def->schedule.runStart(run) ? "not-started" : "ended");

    std::string bracket;
    {
        // An entry from an earlier post fixes the bracket for the rest of the run; only a player
        // without one is placed below.
        auto q = tx.prepare("SELECT bracket FROM event_entries WHERE eid = ?1 AND iteration = ?2 AND account = ?3");
        q.bind(1, eid).bind(2, static_cast<int64_t>(run)).bind(3, player.account);
        if (q.step()) bracket = q.text(0);
    }
    if (bracket.empty()) {
        {
            // Fills the oldest bracket with room first. With a bracket size of 50, one with 49
            // members still matches and one with 50 does not. Search and count update share one
            // write, so two players cannot both take the last place.
            auto q = tx.prepare("SELECT id FROM event_brackets WHERE eid = ?1 AND iteration = ?2 AND members < ?3 "
                                "ORDER BY seq LIMIT 1");
            q.bind(1, eid).bind(2, static_cast<int64_t>(run)).bind(3, def->bracketSize);
            if (q.step()) bracket = q.text(0);
        }
        if (bracket.empty()) {
            bracket = newCompactGuid();
            // The bracket row must exist before the entry that references it, as foreign keys are
            // enforced on the writer. It starts with 0 members because the update below counts the
            // first player as well. seq runs across all events, so within one run it gives the
            // order of creation but may have gaps.
            tx.prepare("INSERT INTO event_brackets (id, eid, iteration, members, seq) VALUES (?1, ?2, ?3, 0, "
                       "(SELECT COALESCE(MAX(seq), 0) + 1 FROM event_brackets))")
                .bind(1, bracket)
                .bind(2, eid)
                .bind(3, static_cast<int64_t>(run))
                .run();
        }
        tx.prepare("UPDATE event_brackets SET members = members + 1 WHERE id = ?1").bind(1, bracket).run();
        // The score starts at 0 since the update that follows adds the delta for new and old
        // entries alike; storing it here too would count it twice.
        tx.prepare("INSERT INTO event_entries (eid, iteration, account, bracket, pid, name, fbid, img, score, "
                   "reached) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 0, ?9)")
            .bind(1, eid)
            .bind(2, static_cast<int64_t>(run))
            .bind(3, player.account)
            .bind(4, bracket)
            .bind(5, player.pid)
            .bind(6, player.name)
            .bind(7, player.fbid)
            .bind(8, player.img)
            .bind(9, static_cast<int64_t>(nowMs))
            .run();
    }
    // The sum stops at the maximum: 1999999500 plus 1000 is stored as 2000000000. reached moves
    // only for a positive delta, so a post of zero does not cost a player their place in a tie.
    // Name, pid and picture are taken from the latest post.
    tx.prepare("UPDATE event_entries SET score = CASE WHEN score + ?4 < ?5 THEN score + ?4 ELSE ?5 END, reached = CASE WHEN ?4 > 0 THEN ?6 ELSE "
               "reached END, pid = ?7, name = ?8, fbid = ?9, img = ?10 WHERE eid = ?1 AND iteration = ?2 AND "
               "account = ?3")
        .bind(1, eid)
        .bind(2, static_cast<int64_t>(run))
        .bind(3, player.account)
        .bind(4, static_cast<int64_t>(delta))
        .bind(5, static_cast<int64_t>(kMaxScore))
        .bind(6, static_cast<int64_t>(nowMs))
        .bind(7, player.pid)
        .bind(8, player.name)
        .bind(9, player.fbid)
        .bind(10, player.img)
        .run();
    // Read through the open write, so it already includes the new score. If commit() then throws,
    // the answer is never returned.
    nlohmann::json answer = leaderboardJson(tx, bracket, player.account);
    tx.commit();
    answer["result"] = "";
    return answer;
}

nlohmann::json SqliteEventStore::leaderboard(const std::string& eid, const std::string& account,
                                             const std::string& lbid) {
    Db::Read r(_db);
    if (!lbid.empty()) {
        // The board id must belong to this event. One that does not match is no error: the player
        // gets their own latest board, or an empty object if they never entered.
        auto q = r.prepare("SELECT 1 FROM event_brackets WHERE id = ?1 AND eid = ?2");
        q.bind(1, lbid).bind(2, eid);
        if (q.step()) return leaderboardJson(r, lbid, account);
    }
    const std::string bracket = latestBracket(r, eid, account, false);
    return bracket.empty() ? nlohmann::json::object() : leaderboardJson(r, bracket, account);
}

// Lists complete brackets in order of creation, without the row limit of the players' leaderboards
// and with rows as an array in rank order. A run without brackets gives an empty array.
nlohmann::json SqliteEventStore::boards(const std::string& eid, int64_t iteration) {
    Db::Read r(_db);
    auto q = r.prepare("SELECT id, members FROM event_brackets WHERE eid = ?1 AND iteration = ?2 ORDER BY seq");
    q.bind(1, eid).bind(2, iteration);
    std::vector<std::pair<std::string, int64_t>> brackets;
    while (q.step()) brackets.emplace_back(q.text(0), q.int64(1));
    nlohmann::json out = nlohmann::json::array();
    for (const auto& [bracket, members] : brackets) {
        nlohmann::json rows = nlohmann::json::array();
        for (const Row& row : bracketRows(r, bracket))
            rows.push_back({{"pid", row.pid}, {"name", row.name}, {"score", row.score}});
        out.push_back({{"id", bracket}, {"members", members}, {"rows", std::move(rows)}});
    }
    return out;
}

nlohmann::json SqliteEventStore::claim(const std::string& eid, const std::string& account, int64_t nowMs) {
    Db::Write tx(_db);
    int64_t iteration = 0;
    std::string bracket;
    {
        // Takes the newest unclaimed run; older ones wait for further calls.
        auto q = tx.prepare("SELECT iteration, bracket FROM event_entries WHERE account = ?1 AND eid = ?2 AND "
                            "claimed IS NULL ORDER BY iteration DESC LIMIT 1");
        q.bind(1, account).bind(2, eid);
        if (!q.step()) return refusal("nothing-to-claim");
        iteration = q.int64(0);
        bracket = q.text(1);
    }
    auto def = loadEvent(tx, eid);
    // A run can be claimed from the very millisecond of its end. An event that was ended early, or
    // whose definition is gone, does not hold the claim back.
    if (def && !def->ended && nowMs < def->schedule.runEnd(iteration)) return refusal("running");
    const auto rows = bracketRows(tx, bracket);
    // The rank counts from 1 but prizeForRank() is given a position from 0: the third row has i =
    // 2, gets rank 3 and passes 2. The account is among the rows, as the bracket was read from its
    // own entry in this same write.
    int rank = 0;
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].account == account) rank = static_cast<int>(i) + 1;
    // Without a definition there is no prize table, so a JSON null is recorded as the prize.
    const nlohmann::json prize = def ? prizeForRank(def->clientData, rank - 1) : nlohmann::json();
    // Setting claimed is what keeps a prize from being taken twice: the next call no longer finds
    // this entry. The prize is kept in the row and is not part of the answer.
    tx.prepare("UPDATE event_entries SET claimed = ?4, prize = ?5 WHERE eid = ?1 AND iteration = ?2 AND account = ?3")
        .bind(1, eid)
        .bind(2, iteration)
        .bind(3, account)
        .bind(4, static_cast<int64_t>(nowMs))
        .bind(5, compactJson(prize))
        .run();
    tx.commit();
    return nlohmann::json::object();
}

} // namespace tesra::server::store
