#pragma once
// A live event's schedule: runs of `duration` ms from `start`, and when
// looping, a new run every duration + delay ms. Instants are Unix ms.

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

namespace tesra::server {

struct EventSchedule {
    int64_t start = 0;
    int64_t duration = 0;
    int64_t delay = 0;
    bool looping = false;

    int64_t period() const { return duration + delay; }
    // The run under way or last begun at `now` (0 when not looping; negative
    // before `start` only once a whole period lies between), as the game
    // counts it.
    int64_t iteration(int64_t now) const;
    int64_t runStart(int64_t iteration) const { return start + iteration * period(); }
    int64_t runEnd(int64_t iteration) const { return runStart(iteration) + duration; }
    bool active(int64_t iteration, int64_t now) const {
        return runStart(iteration) <= now && now < runEnd(iteration);
    }
    // True when no run starts at or after `now` and none is under way.
    bool over(int64_t now) const { return !looping && now >= runEnd(0); }
};

// A definition that an operator stores: schedule, bracket size, and the data
// the game reads ("client_data": "puzzleType", "prizes").
struct EventDefinition {
    std::string eid;
    EventSchedule schedule;
    int bracketSize = 50;
    nlohmann::json clientData = nlohmann::json::object();
    bool ended = false;  // ended early by an operator

    // The definition object of the events answer.
    nlohmann::json toJson() const;
    // Reads and checks a definition ("eid", "start", "duration", "delay",
    // "looping", optional "bracket_size" and "client_data"); throws
    // std::invalid_argument naming what is wrong.
    static EventDefinition fromJson(const nlohmann::json& object);
};

// The prize of a 0-based rank from "client_data" "prizes": {"0": {"gold":
// 500}, ...}; null when there is none.
nlohmann::json prizeForRank(const nlohmann::json& clientData, int rankIndex);

} // namespace tesra::server
