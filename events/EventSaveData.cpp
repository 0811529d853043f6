/*
 * Carries a game's score for each active event, and stores it as "id.iteration.score" pieces
 * joined by semicolons. Load() takes its list from the events active now, not from the string,
 * which only supplies scores where both id and iteration match.
 */
#include "events/EventSaveData.h"

#include <algorithm>
#include <charconv>
#include <map>

#include "events/EventDef.h"
#include "events/EventsManager.h"
#include "events/EventsServices.h"

namespace {
std::vector<std::string> split(const std::string& s, char sep) {
    // Begins with one empty piece, so an empty input yields one piece, not none; Load() drops it
    // for lacking three parts.
    std::vector<std::string> out(1);
    for (char c : s) {
        if (c == sep) out.emplace_back();
        else out.back() += c;
    }
    return out;
}
} // namespace

void EventSaveData::Load(EventsManager* events, const std::string& puzzleType, const std::string& eventDataStr) {
    std::map<std::string, int> saved;
    for (const std::string& piece : split(eventDataStr, ';')) {
        auto parts = split(piece, '.');
        if (parts.size() != 3) continue;
        int score = 0;
        auto [p, ec] = std::from_chars(parts[2].data(), parts[2].data() + parts[2].size(), score);
        // The whole part must be a number: "12x" parses as 12 but stops before the end, so the
        // piece is skipped.
        if (ec != std::errc() || p != parts[2].data() + parts[2].size() || score < 0) continue;
        saved[parts[0] + "_" + parts[1]] = score;
    }
    eventList.clear();
    if (!events) return;
    const int64_t now = EventsServices::Now();
    for (const Event* e : events->GetActiveEvents(puzzleType)) {
        EventData d;
        d.id = e->eventDef->Id();
        d.iteration = e->eventDef->getIteration(now);
        auto it = saved.find(d.id + "_" + std::to_string(d.iteration));
        // A saved "spring.2.40" counts only during iteration 2; in iteration 3 the score starts
        // again at 0.
        d.score = it != saved.end() ? it->second : 0;
        eventList.push_back(std::move(d));
    }
}

void EventSaveData::IncrementScore() {
    for (auto& d : eventList) ++d.score;
}

void EventSaveData::PostScores(EventsManager* events, const std::string& boardID) const {
    if (!events) return;
    for (const auto& d : eventList) events->PostScore(d.id, d.iteration, d.score, boardID);
}

int EventSaveData::GetHighScore() const {
    int best = 0;
    for (const auto& d : eventList) best = std::max(best, d.score);
    return best;
}

std::vector<std::string> EventSaveData::GetLBKeys() const {
    std::vector<std::string> keys;
    for (const auto& d : eventList) keys.push_back(d.id + "_" + std::to_string(d.iteration));
    return keys;
}

std::string EventSaveData::GetSaveState() const {
    std::string s;
    for (const auto& d : eventList) {
        if (!s.empty()) s += ';';
        // Valid event ids contain neither '.' nor ';', so Load() can split this text without
        // ambiguity.
        s += d.id + "." + std::to_string(d.iteration) + "." + std::to_string(d.score);
    }
    return s;
}
