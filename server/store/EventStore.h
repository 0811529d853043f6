#pragma once
// Live events and their leaderboards: definitions made by an operator,
// players placed in brackets of a run on their first score, scores that only
// rise while the run is on, and a prize claim once the run is over.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/EventSchedule.h"

namespace tesra::server::store {

// How a player shows on a leaderboard (from the account's document).
struct EventPlayer {
    std::string account;  // never shown to others
    std::string pid;      // public id
    std::string name;
    std::string fbid;
    int img = 0;
};

class EventStore {
public:
    virtual ~EventStore() = default;

    // Adds or replaces a definition (by eid).
    virtual void defineEvent(const EventDefinition& def) = 0;
    // Every definition, ended ones too, in eid order.
    virtual std::vector<EventDefinition> events() = 0;
    // Ends an event now: no more scores; its leaderboards can be claimed.
    // False when there is no such event.
    virtual bool endEvent(const std::string& eid) = 0;

    // The events answer for an account: {"defs": events not over, "leaderboards":
    // the account's unclaimed leaderboard of each event}.
    virtual nlohmann::json current(const std::string& account, int64_t nowMs) = 0;

    // Adds `delta` (≥ 0) to the player's score of the run `iteration`. The
    // answer is the player's leaderboard with "result": "" when accepted, or
    // {"result": reason} when refused ("no-event", "ended", "not-started",
    // "wrong-iteration").
    virtual nlohmann::json postScore(const std::string& eid, const EventPlayer& player, int64_t iteration,
                                     int64_t delta, int64_t nowMs) = 0;

    // The leaderboard `lbid` of the event (the account's latest one when
    // empty or unknown), with the account's own row; {} when there is none.
    virtual nlohmann::json leaderboard(const std::string& eid, const std::string& account,
                                       const std::string& lbid) = 0;

    // Every leaderboard of the run `iteration` of the event, for the
    // operator: [{"id", "members", "rows": [{"pid", "name", "score"}...]}] in
    // bracket order, rows in rank order.
    virtual nlohmann::json boards(const std::string& eid, int64_t iteration) = 0;

    // Claims the prize of the account's latest unclaimed run of the event
    // once that run is over: {} the first time, {"result": reason} otherwise
    // ("nothing-to-claim", "running").
    virtual nlohmann::json claim(const std::string& eid, const std::string& account, int64_t nowMs) = 0;
};

} // namespace tesra::server::store
