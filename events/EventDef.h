#pragma once
// EventDef — one live event's definition as the game server sends it, and
// its schedule: runs of `Duration` ms from `Start`, and when `Looping`, a new
// run every Duration + Delay ms. Instants are Unix milliseconds on the
// server's clock (the caller passes "now").
//
//   EventDef def(json, now);          // throws std::invalid_argument when malformed
//   def.getIteration(now);            // the run under way or last begun
//   def.isActive(now, leaderboard);   // is that leaderboard's run going on?

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

class Leaderboard;

class EventDef {
public:
    // Reads "eid", "start", "duration", "delay", "looping" and "client_data".
    // A missing or mistyped schedule member, a negative duration or delay, a
    // looping event without a period, or an id that is not 1-64 of
    // A-Z a-z 0-9 - _ (ids end up in saved boards and file names) throws
    // std::invalid_argument naming what is wrong. Logs the definition.
    EventDef(const nlohmann::json& object, int64_t now);

    const std::string& Id() const { return _id; }
    int64_t Start() const { return _start; }
    int64_t Duration() const { return _duration; }
    int64_t Delay() const { return _delay; }
    bool Looping() const { return _looping; }
    const nlohmann::json& ClientData() const { return _clientData; }
    // "puzzleType" of the client data; empty: any.
    std::string PuzzleType() const;

    int64_t Period() const { return _duration + _delay; }
    int getIteration(int64_t now) const;
    int64_t StartTime(int64_t now) const { return RunStart(getIteration(now)); }
    int64_t EndTime(int64_t now) const { return StartTime(now) + _duration; }
    int64_t RunStart(int iteration) const { return _start + static_cast<int64_t>(iteration) * Period(); }
    // The leaderboard's run when given, otherwise the current one.
    bool isActive(int64_t now, const Leaderboard* leaderboard = nullptr) const;

    // True for 1-64 characters of A-Z a-z 0-9 - _.
    static bool ValidId(const std::string& id);

private:
    std::string _id;
    int64_t _start = 0, _duration = 0, _delay = 0;
    bool _looping = false;
    nlohmann::json _clientData = nlohmann::json::object();
};
