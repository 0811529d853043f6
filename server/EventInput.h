#pragma once
// What an operator types for a live event, read into the definition's
// fields: durations, instants and prizes. Shared by the admin command and
// the console. Each throws std::invalid_argument naming what is wrong.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/EventSchedule.h"

namespace tesra::server {

// An event as the operator describes it.
struct EventInput {
    std::string eid, start = "now", duration, delay = "0", puzzleType;
    bool looping = false;
    int bracketSize = 50;
    std::vector<std::string> prizes;  // "RANK:FUND=AMOUNT" each
};

// The checked definition (see EventDefinition::fromJson), "now" being `nowMs`.
EventDefinition toDefinition(const EventInput& input, int64_t nowMs);

// The definition as the operator sees it: its JSON with "bracket_size" and
// "ended".
nlohmann::json describeEvent(const EventDefinition& def);

// "90s", "30m", "2h", "3d", or plain milliseconds ("500ms" too).
int64_t parseDuration(const std::string& text);

// "now", Unix milliseconds, or UTC "YYYY-MM-DDTHH:MM:SSZ".
int64_t parseInstant(const std::string& text, int64_t nowMs);

// Adds "RANK:FUND=AMOUNT" (RANK counted from 0, the winner) to a "prizes"
// object of client data: {"0": {"gold": 500}, ...}. The game pays one fund
// per rank, so a rank given again replaces its prize.
void addPrize(nlohmann::json& prizes, const std::string& text);

} // namespace tesra::server
