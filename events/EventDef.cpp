/*
 * Reads an event's schedule from JSON, throwing on a malformed one, and works out which run an
 * instant belongs to. The schedule queries store nothing: getIteration() turns an instant into a
 * run number, and RunStart() turns a run number back into its first instant.
 */
#include "events/EventDef.h"

#include <stdexcept>

#include <ctime>
#include "core/Log.h"
#include "events/Leaderboard.h"
#include "events/ProfileCache.h"

namespace {

int64_t requireInt(const nlohmann::json& o, const char* key, const std::string& id) {
    auto it = o.find(key);
    if (it == o.end() || it->is_null())
        throw std::invalid_argument("event \"" + id + "\" has no \"" + key + "\"");
    // Whole numbers written as floats are accepted: 5.0 passes as 5, while 5.5 throws.
    if (!it->is_number_integer() && !(it->is_number_float() && it->get<double>() == static_cast<double>(it->get<int64_t>())))
        throw std::invalid_argument("event \"" + id + "\": \"" + key + "\" is not a whole number");
    return it->get<int64_t>();
}

std::string startText(int64_t ms) {
    const std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[64];
    std::strftime(buf, sizeof buf, "%A, %d %B %Y %H:%M UTC", &tm);
    return buf;
}

} // namespace

bool EventDef::ValidId(const std::string& id) { return ProfileCache::ValidId(id); }

EventDef::EventDef(const nlohmann::json& object, int64_t now) {
    if (!object.is_object()) throw std::invalid_argument("an event definition is not an object");
    // The id is read first because the errors for the other members quote it.
    if (auto it = object.find("eid"); it != object.end() && it->is_string()) _id = it->get<std::string>();
    if (!ValidId(_id)) throw std::invalid_argument("an event definition has no usable \"eid\"");
    _start = requireInt(object, "start", _id);
    _duration = requireInt(object, "duration", _id);
    _delay = requireInt(object, "delay", _id);
    auto looping = object.find("looping");
    if (looping == object.end() || !looping->is_boolean())
        throw std::invalid_argument("event \"" + _id + "\" has no boolean \"looping\"");
    _looping = looping->get<bool>();
    if (_duration < 0 || _delay < 0) throw std::invalid_argument("event \"" + _id + "\" has a negative duration or delay");
    // getIteration() divides by the period when looping, and the log call below already uses it,
    // so zero must be refused here.
    if (_looping && Period() <= 0) throw std::invalid_argument("event \"" + _id + "\" loops without a period");
    if (auto cd = object.find("client_data"); cd != object.end() && cd->is_object()) _clientData = *cd;

    Pellix::Log::Debug("EventDef\n\tId: " + _id + "\n\tIteration: " + std::to_string(getIteration(now)) +
                       "\n\tStart: " + startText(_start) + "\n\tDuration: " + std::to_string(_duration) +
                       "\n\tDelay: " + std::to_string(_delay) + "\n\tLooping: " + (_looping ? "True" : "False") +
                       "\n\tClientData: " + _clientData.dump());
}

std::string EventDef::PuzzleType() const {
    auto it = _clientData.find("puzzleType");
    return it != _clientData.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int EventDef::getIteration(int64_t now) const {
    if (!_looping) return 0;
    // Integer division truncates toward zero: before Start the iteration
    // stays 0 until a whole period lies between.
    return static_cast<int>((now - _start) / Period());
}

bool EventDef::isActive(int64_t now, const Leaderboard* leaderboard) const {
    // A leaderboard pins the question to its own run. With start 1000, duration 300 and delay 200,
    // run 1 covers 1500 to 1799. At 1600 the event is active, yet a board from run 0 is not, and
    // at 1800 the delay has begun.
    const int iteration = leaderboard ? leaderboard->Iteration() : getIteration(now);
    const int64_t start = RunStart(iteration);
    return start <= now && now < start + _duration;
}
