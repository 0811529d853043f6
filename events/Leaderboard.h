#pragma once
// Leaderboard — one bracket of one run of a live event as the game server
// sends it: the players with their scores (kept sorted, best first), the
// player's own rank, and the prize table ("client_data" "prizes": {"0":
// {"gold": 500}, ...}, keyed by the 0-based rank).
//
//   Leaderboard lb(json);                    // entries sorted, Rank set
//   lb.UpdateEntries(json["entries"], true); // a refresh keeps our own score
//   lb.GetPrize(lb.Rank() - 1);              // {"gold", 500}
//   lb.AwardPrize();                         // pays the prize of our rank
//
// Server data is untrusted: names are made safe (ProfileCache::SafeName),
// rows whose key is not a usable id are dropped, and at most MAX_ENTRIES rows
// are kept (the player's own row always), with a log line when more came.

#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/EventBus.h"

struct LeaderboardEntry {
    std::string Pid, Name, Fbid;
    int Img = 0;
    int Score = 0;

    bool IsPlayer() const;
    // Our own: the tournament name, or "Tap To Edit"; others: Name.
    std::string getDisplayName() const;
    // Others: Img modulo defaultMax; our own: "eventUserImg" (-1: none).
    int getIcon(int defaultMax) const;
};

class Leaderboard {
public:
    static constexpr size_t MAX_ENTRIES = 500;

    explicit Leaderboard(const nlohmann::json& object);

    const std::string& Id() const { return _id; }
    const std::string& Eid() const { return _eid; }
    int Iteration() const { return _iteration; }
    int Rank() const { return _rank; }
    const std::vector<LeaderboardEntry>& Entries() const { return _entries; }
    const nlohmann::json& ClientData() const { return _clientData; }
    std::string PuzzleType() const;

    void UpdateEntries(const nlohmann::json& entries, bool skipSelf);
    void Sort();
    int GetScore(const std::string& pid) const;
    // (fund name, amount) for a 0-based rank index; ("", 0) when none.
    std::pair<std::string, int> GetPrize(int rankIndex) const;
    bool HasPrize() const { return GetPrize(_rank - 1).second > 0; }
    void AwardPrize();

    Pellix::EventBus<int> onRankChanged;

private:
    std::string _id, _eid;
    int _iteration = -1;
    int _rank = 0;
    std::vector<LeaderboardEntry> _entries;
    nlohmann::json _clientData = nlohmann::json::object();
};
