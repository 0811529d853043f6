/*
 * Keeps one event's ranking: builds it from the server's JSON, merges later rows into those it
 * holds and sorts them to find the player's rank. UpdateEntries ends in Sort, where the rank is
 * set and a change is passed on to the account and the listeners. AwardPrize uses that rank to
 * pick a prize from the client data. The player's own row is the one whose Pid equals the
 * account's public id.
 */
#include "events/Leaderboard.h"

#include <algorithm>
#include <limits>

#include "account/AccountManager.h"
#include "core/Log.h"
#include "events/EventsServices.h"
#include "events/ProfileCache.h"

namespace {

std::string stringOf(const nlohmann::json& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Goes through double so that a number outside int's range gives the fallback and not an undefined
// cast. A fraction is cut: 3.9 becomes 3.
int intOf(const nlohmann::json& o, const char* key, int fallback) {
    auto it = o.find(key);
    if (it == o.end() || !it->is_number()) return fallback;
    const double v = it->get<double>();
    if (!(v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())) return fallback;
    return static_cast<int>(v);
}

std::string publicId() { return EventsServices::Account().PublicID().value_or(""); }

} // namespace

// An account without a public id yields an empty string, so the first test keeps a row with an
// empty Pid from passing as the player.
bool LeaderboardEntry::IsPlayer() const { return !Pid.empty() && Pid == publicId(); }

std::string LeaderboardEntry::getDisplayName() const {
    if (!IsPlayer()) return Name;
    const std::string own = ProfileCache::SafeName(EventsServices::Account().GetValue<std::string>("eventUserName", ""));
    return own.empty() ? "Tap To Edit" : own;
}

int LeaderboardEntry::getIcon(int defaultMax) const {
    // The second remainder brings negative values into range: with Img -3 and defaultMax 8, -3
    // plus 8 gives 5. A defaultMax of 0 would divide by zero, so it returns 0.
    if (!IsPlayer()) return defaultMax > 0 ? ((Img % defaultMax) + defaultMax) % defaultMax : 0;
    auto& account = EventsServices::Account();
    const int img = account.GetValue<int>("eventUserImg", -1);
    if (img >= 0) return img;
    // Any negative choice is stored back as -1, the one value for "none chosen".
    account.SetValue("eventUserImg", -1, "eventUserImg");
    return -1;
}

Leaderboard::Leaderboard(const nlohmann::json& object) {
    if (object.is_object()) {
        _id = stringOf(object, "id");
        _eid = stringOf(object, "eid");
        _iteration = intOf(object, "iteration", -1);
        if (auto it = object.find("entries"); it != object.end()) UpdateEntries(*it, false);
        if (auto it = object.find("client_data"); it != object.end() && it->is_object()) _clientData = *it;
    }
    std::string line = "Leaderboard\n\tId: " + _id + "\n\tEventId: " + _eid + "\n\tIteration: " +
                       std::to_string(_iteration) + "\n\tClientData: " + _clientData.dump();
    for (const auto& e : _entries)
        line += "\n\t" + e.Pid + "\n\t\tfbid: " + e.Fbid + "\n\t\tName: " + e.Name + "\n\t\tScore: " + std::to_string(e.Score);
    Pellix::Log::Debug(line);
}

std::string Leaderboard::PuzzleType() const { return stringOf(_clientData, "puzzleType"); }

// Known rows get a new score but keep their name and picture, unknown rows are appended, and rows
// missing from the answer stay. skipSelf protects just an existing row of the player; a missing
// one is still added.
void Leaderboard::UpdateEntries(const nlohmann::json& entries, bool skipSelf) {
    if (entries.is_object()) {
        const std::string self = publicId();
        size_t dropped = 0;
        for (const auto& [pid, value] : entries.items()) {
            if (!value.is_object() || !ProfileCache::ValidId(pid)) {
                ++dropped;
                continue;
            }
            auto it = std::find_if(_entries.begin(), _entries.end(), [&](const LeaderboardEntry& e) { return e.Pid == pid; });
            if (it != _entries.end()) {
                if (!(skipSelf && pid == self)) it->Score = intOf(value, "score", 0);
                continue;
            }
            // The player's own row is exempt from the cap, so the list can reach MAX_ENTRIES + 1.
            if (_entries.size() >= MAX_ENTRIES && pid != self) {
                ++dropped;
                continue;
            }
            LeaderboardEntry e;
            e.Pid = pid;
            e.Name = ProfileCache::SafeName(stringOf(value, "name"));
            e.Fbid = stringOf(value, "fbid");
            if (!ProfileCache::ValidId(e.Fbid)) e.Fbid.clear();
            e.Img = intOf(value, "img", 0);
            e.Score = intOf(value, "score", 0);
            _entries.push_back(std::move(e));
        }
        if (dropped)
            Pellix::Log::Warning("Leaderboard " + _id + " of event " + _eid + ": " + std::to_string(dropped) +
                                 " rows left out (unusable, or beyond " + std::to_string(MAX_ENTRIES) + ")");
    }
    Sort();
}

void Leaderboard::Sort() {
    const int before = _rank;
    // Stable, so rows with equal scores keep their order and do not swap ranks between refreshes.
    std::stable_sort(_entries.begin(), _entries.end(),
                     [](const LeaderboardEntry& a, const LeaderboardEntry& b) { return a.Score > b.Score; });
    const std::string self = publicId();
    // Ranks count from 1; 0 means the player has no row.
    _rank = 0;
    for (size_t i = 0; i < _entries.size(); ++i)
        if (!self.empty() && _entries[i].Pid == self) {
            _rank = static_cast<int>(i) + 1;
            break;
        }
    // An unchanged rank stays silent, so a routine refresh causes no account write or notice.
    if (_rank != before) {
        EventsServices::Account().SetValue("event.rank", _rank, "event.rank");
        onRankChanged.fire(_rank);
    }
}

int Leaderboard::GetScore(const std::string& pid) const {
    for (const auto& e : _entries)
        if (e.Pid == pid) return e.Score;
    return 0;
}

// rankIndex counts from 0 and is looked up as text. With prizes {"0": {"gold": 500}}, index 0
// gives "gold" and 500. Just the first pair of a prize is read, and a missing or malformed one
// gives an amount of 0.
std::pair<std::string, int> Leaderboard::GetPrize(int rankIndex) const {
    auto prizes = _clientData.find("prizes");
    if (rankIndex < 0 || prizes == _clientData.end() || !prizes->is_object()) return {"", 0};
    auto p = prizes->find(std::to_string(rankIndex));
    if (p == prizes->end() || !p->is_object() || p->empty()) return {"", 0};
    auto first = p->begin();
    if (!first.value().is_number()) return {"", 0};
    const double amount = first.value().get<double>();
    // The upper bound keeps the cast within int's range.
    if (!(amount > 0) || amount > 1e9) return {first.key(), 0};
    return {first.key(), static_cast<int>(amount)};
}

void Leaderboard::AwardPrize() {
    // Without a row the rank is 0, so the index is -1 and no prize is found.
    const auto [name, amount] = GetPrize(_rank - 1);
    if (amount <= 0) return;
    std::string context = "eventPrize-" + _id;
    // Id "b7" and iteration 3 give "eventPrize-b7_3", which tells the runs of a looping event
    // apart.
    if (_iteration >= 0) context += "_" + std::to_string(_iteration);
    auto& s = EventsServices::Get();
    if (name == "gold") {
        if (s.spawnCoins) s.spawnCoins(amount);
        if (s.awardGold) s.awardGold(amount, context, true);
        else EventsServices::Account().IncrementValue("funds.gold", amount, 0, context);
    } else if (ProfileCache::ValidId(name)) {
        // The name becomes part of an account key, "gems" giving "funds.gems", so it must pass
        // ValidId first.
        EventsServices::Account().IncrementValue("funds." + name, amount, 0, context);
    } else {
        Pellix::Log::Warning("Event prize \"" + name + "\" is not a fund; nothing awarded");
        return;
    }
    if (s.syncWithServer) s.syncWithServer();
}
