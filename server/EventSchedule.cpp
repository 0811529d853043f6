/*
 * Computes which run of an event an instant falls in, and converts definitions to and from JSON.
 * fromJson is the gate: it checks every field it reads and throws at the first bad one, so the
 * schedule arithmetic can count on a positive duration and a delay that is not negative.
 * prizeForRank later reads the prizes out of the client data that passed there.
 */
#include "server/EventSchedule.h"

#include <cstdint>
#include <stdexcept>

#include "server/StreamFrame.h"

namespace tesra::server {

int64_t EventSchedule::iteration(int64_t now) const {
    // Also keeps a schedule that did not come through fromJson from dividing by zero.
    if (!looping || period() <= 0) return 0;
    // With start 1000 and a period of 1000, now = 2500 gives 1, now = 500 gives 0 and now = -100
    // gives -1. An instant shortly before the start thus counts as run 0, so use active() to tell
    // whether a run is under way.
    return (now - start) / period();  // truncates toward zero, as the game does
}

// Bracket size and `ended` are left out, so reading this object back with fromJson gives the
// defaults for both.
nlohmann::json EventDefinition::toJson() const {
    return {{"eid", eid},
            {"start", schedule.start},
            {"duration", schedule.duration},
            {"delay", schedule.delay},
            {"looping", schedule.looping},
            {"client_data", clientData}};
}

namespace {

bool validEventId(const std::string& id) {
    if (id.empty() || id.size() > 64) return false;
    for (char c : id)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

int64_t requireMs(const nlohmann::json& o, const char* key) {
    auto v = intMember(o, key);
    if (!v) throw std::invalid_argument(std::string("\"") + key + "\" must be an integer (ms)");
    return *v;
}

} // namespace

EventDefinition EventDefinition::fromJson(const nlohmann::json& o) {
    if (!o.is_object()) throw std::invalid_argument("an event definition is a JSON object");
    EventDefinition d;
    d.eid = stringMember(o, "eid");
    if (!validEventId(d.eid)) throw std::invalid_argument("\"eid\" must be 1-64 letters, digits, '-' or '_'");
    d.schedule.start = requireMs(o, "start");
    d.schedule.duration = requireMs(o, "duration");
    // Only the delay may be missing; present but not an integer, it is refused like the others.
    d.schedule.delay = o.contains("delay") ? requireMs(o, "delay") : 0;
    auto looping = o.find("looping");
    if (looping != o.end() && !looping->is_boolean()) throw std::invalid_argument("\"looping\" must be true or false");
    d.schedule.looping = looping != o.end() && looping->get<bool>();
    // Together with the next check this keeps period() above 0.
    if (d.schedule.duration <= 0) throw std::invalid_argument("\"duration\" must be above 0");
    if (d.schedule.delay < 0) throw std::invalid_argument("\"delay\" must not be negative");
    // When absent, the default of 50 stays.
    if (o.contains("bracket_size")) {
        auto size = intMember(o, "bracket_size");
        if (!size || *size < 1 || *size > 1000) throw std::invalid_argument("\"bracket_size\" must be 1 to 1000");
        d.bracketSize = static_cast<int>(*size);
    }
    if (auto cd = o.find("client_data"); cd != o.end()) {
        if (!cd->is_object()) throw std::invalid_argument("\"client_data\" must be an object");
        d.clientData = *cd;
    }
    // clientData is an object here, either the default {} or the one checked above.
    if (auto prizes = d.clientData.find("prizes"); prizes != d.clientData.end()) {
        if (!prizes->is_object()) throw std::invalid_argument("\"prizes\" must be an object");
        for (auto it = prizes->begin(); it != prizes->end(); ++it) {
            if (!it->is_object() || it->empty() || !it->begin()->is_number())
                throw std::invalid_argument("prize \"" + it.key() + "\" must be {fund: amount}");
        }
    }
    return d;
}

// Null stands for each way of having no prize: a negative rank, no "prizes", no entry for the
// rank, or an empty one. Rank 0 is looked up as the string "0".
nlohmann::json prizeForRank(const nlohmann::json& clientData, int rankIndex) {
    if (rankIndex < 0) return nullptr;
    auto prizes = clientData.find("prizes");
    if (prizes == clientData.end() || !prizes->is_object()) return nullptr;
    auto p = prizes->find(std::to_string(rankIndex));
    if (p == prizes->end() || !p->is_object() || p->empty()) return nullptr;
    return *p;
}

} // namespace tesra::server
