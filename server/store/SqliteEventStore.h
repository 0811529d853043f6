/*
 * Declares an EventStore whose overrides all belong to one object working on a borrowed Db.
 * Callers deal in event ids, account ids and JSON values, and several methods take the current
 * time as nowMs from the caller.
 */
#pragma once
// The SQLite backend of EventStore (tables in eventMigrations()).

#include "server/store/EventStore.h"
#include "server/store/Db.h"

namespace tesra::server::store {

class SqliteEventStore : public EventStore {
public:
    explicit SqliteEventStore(Db& db) : _db(db) {}

    void defineEvent(const EventDefinition& def) override;
    std::vector<EventDefinition> events() override;
    bool endEvent(const std::string& eid) override;
    nlohmann::json current(const std::string& account, int64_t nowMs) override;
    nlohmann::json postScore(const std::string& eid, const EventPlayer& player, int64_t iteration, int64_t delta,
                             int64_t nowMs) override;
    nlohmann::json leaderboard(const std::string& eid, const std::string& account, const std::string& lbid) override;
    nlohmann::json boards(const std::string& eid, int64_t iteration) override;
    nlohmann::json claim(const std::string& eid, const std::string& account, int64_t nowMs) override;

private:
    // Not owned: the Db must outlive this object. SqlStore holds both and declares its Db first.
    Db& _db;
};

} // namespace tesra::server::store
