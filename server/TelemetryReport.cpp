/*
 * Gathers the log records in one pass into maps by day, player, board and level, then turns those
 * maps into the rows of the report. The pass depends on input order: a LevelComplete yields a play
 * time only if the BoardInit of the same player and board came before it. Chunks that are not JSON
 * arrays are skipped, as are records that are not objects or whose "meta" is not one.
 */
#include "server/TelemetryReport.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace tesra::server {

namespace {

using nlohmann::json;

constexpr int64_t kDay = 86400;

std::string dayText(int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &tm);
    return text;
}

std::string textField(const json& meta, const char* name) {
    auto it = meta.find(name);
    return it != meta.end() && it->is_string() ? it->get<std::string>() : std::string();
}

json fieldOrNull(const json& meta, const char* name) {
    auto it = meta.find(name);
    return it == meta.end() ? json(nullptr) : *it;
}

// Takes a copy because it sorts. The list must not be empty, or n / 2 - 1 would wrap around. {10,
// 20, 40, 50} gives (20 + 40) / 2 = 30.
double median(std::vector<int64_t> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? static_cast<double>(values[n / 2]) : static_cast<double>(values[n / 2 - 1] + values[n / 2]) / 2.0;
}

struct Counts {
    int64_t records = 0, levelsCompleted = 0;
};

// One player's boards: when each was first begun, and its level.
struct Board {
    int64_t begunAt = 0;
    int level = -1;
    bool completed = false;
};

} // namespace

json telemetryReport(const std::vector<store::LogChunk>& chunks, TelemetryReportLimits limits) {
    std::map<int64_t, Counts> days;                                     // by day number
    std::map<std::string, int> reached;                                 // player → highest campaign level
    std::map<std::pair<std::string, std::string>, Board> boards;        // (player, board id)
    std::map<int, std::vector<int64_t>> playTimes;                      // level → seconds
    std::set<std::string> players;
    std::vector<std::pair<int64_t, json>> crashes;

    for (const auto& chunk : chunks) {
        const json records = json::parse(chunk.body, nullptr, false);
        if (!records.is_array()) continue;
        for (const auto& record : records) {
            if (!record.is_object()) continue;
            const json meta = record.value("meta", json::object());
            if (!meta.is_object()) continue;
            const std::string msg = record.value("msg", std::string());
            auto ts = meta.find("@timestamp");
            // The time of receipt stands in when the record has no integer stamp or one outside
            // the limits. A device clock that is years off would otherwise stretch the day table,
            // which has a row for each day between the first and the last.
            int64_t at = chunk.receivedAtMs / 1000;
            if (ts != meta.end() && ts->is_number_integer()) {
                const int64_t stamped = ts->get<int64_t>();
                if (stamped >= limits.fromSeconds && stamped <= limits.toSeconds) at = stamped;
            }
            std::string player = textField(meta, "@account_id");
            // The device id serves only when there is no account id, so one device seen both with
            // and without an account counts as two players.
            if (player.empty()) player = textField(meta, "@device_id");
            if (!player.empty()) players.insert(player);
            // Whole days since 1970 in UTC: 90000 / 86400 gives day 1, which dayText() prints as
            // 1970-01-02.
            Counts& day = days[at / kDay];
            ++day.records;

            if (msg == "BoardInit" && record.value("method", "") == "event") {
                const auto level = meta.find("LevelID");
                const std::string board = textField(meta, "BoardID");
                if (textField(meta, "Playlist") != "Campaign" || level == meta.end() || !level->is_number_integer())
                    continue;
                const int n = level->get<int>();
                auto [it, fresh] = reached.emplace(player, n);
                if (!fresh) it->second = std::max(it->second, n);
                // try_emplace() keeps an existing entry, so a board that is announced again keeps
                // its first start time.
                if (!board.empty()) boards.try_emplace({player, board}, Board{at, n, false});
            } else if (msg == "LevelComplete") {
                // Counted before the board lookup, so the day's figure includes completions that
                // give no play time.
                ++day.levelsCompleted;
                auto b = boards.find({player, textField(meta, "BoardID")});
                // Each board gives at most one play time. Begun at 1000 and completed at 1090, it
                // adds 90 seconds; another completion at 1200 adds nothing. One stamped before the
                // start is passed over and leaves the board open.
                if (b != boards.end() && !b->second.completed && at >= b->second.begunAt) {
                    b->second.completed = true;
                    // The list is created together with its first value, so median() does not meet
                    // an empty one.
                    playTimes[b->second.level].push_back(at - b->second.begunAt);
                }
            } else if (msg == "CrashReport") {
                crashes.emplace_back(at, json{{"at", at},
                                              {"device", textField(meta, "@device_id")},
                                              {"account", textField(meta, "@account_id")},
                                              {"kind", fieldOrNull(meta, "Kind")},
                                              {"signal", fieldOrNull(meta, "Signal")},
                                              {"reason", fieldOrNull(meta, "Reason")},
                                              {"version", fieldOrNull(meta, "Version")},
                                              {"stack", fieldOrNull(meta, "Stack")},
                                              {"log", fieldOrNull(meta, "Log")}});
            }
        }
    }

    json dayRows = json::array();
    if (!days.empty()) {
        // Steps through the calendar and not the map, so a day without records still gets a row of
        // zeros. The check above is needed because begin() and rbegin() have no element in an
        // empty map.
        for (int64_t d = days.begin()->first; d <= days.rbegin()->first; ++d) {
            const auto it = days.find(d);
            const Counts c = it == days.end() ? Counts{} : it->second;
            dayRows.push_back({{"day", dayText(d * kDay)}, {"records", c.records}, {"levels_completed", c.levelsCompleted}});
        }
    }
    json levels = json::array();
    for (int level = 0; level < limits.funnelLevels; ++level) {
        // A player counts for each level up to the highest one reached: someone at level 5 is in
        // the rows 0 to 5, so the numbers never rise from one row to the next.
        const auto n = std::count_if(reached.begin(), reached.end(), [level](const auto& p) { return p.second >= level; });
        // Completions and median come from the matched boards of exactly this level.
        const auto times = playTimes.find(level);
        const bool timed = times != playTimes.end();
        levels.push_back({{"level", level},
                          {"players", n},
                          {"completions", timed ? times->second.size() : size_t{0}},
                          {"median_seconds", timed ? json(median(times->second)) : json(nullptr)}});
    }
    // Newest first, and sorted before the cut below so that the limit drops the oldest. Crashes
    // with equal times keep their input order.
    std::stable_sort(crashes.begin(), crashes.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    json crashRows = json::array();
    for (size_t i = 0; i < crashes.size() && i < limits.crashes; ++i) crashRows.push_back(std::move(crashes[i].second));
    return {{"players", players.size()}, {"days", std::move(dayRows)}, {"levels", std::move(levels)},
            {"crashes", std::move(crashRows)}};
}

} // namespace tesra::server
