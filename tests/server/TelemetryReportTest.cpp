// The console's telemetry figures from uploaded chunks: per day, the funnel,
// median play time per level and crash reports.

#include <gtest/gtest.h>

#include "server/TelemetryReport.h"

namespace {

using nlohmann::json;
using tesra::server::store::LogChunk;

// Builds uploaded log chunks by hand and checks the report made from them. A start and a
// completion belong together by player and board id, and the time between them is the play time of
// the level named at the start. Times inside the records are in seconds, while a chunk's arrival
// time is in milliseconds, hence the factors of 1000.
constexpr int64_t kDay0 = 1'798'156'800;  // 2026-12-25 00:00:00 UTC

// The fields are taken by value, so the ids and the time are added to a copy and the caller's
// object stays as it was.
json record(const std::string& msg, const std::string& player, int64_t at, json fields = json::object()) {
    fields["@device_id"] = "dev-" + player;
    fields["@account_id"] = player;
    fields["@timestamp"] = at;
    return {{"msg", msg}, {"method", "event"}, {"app", "client"}, {"meta", fields}};
}

json init(const std::string& player, int64_t at, int level, const std::string& board) {
    return record("BoardInit", player, at, {{"LevelID", level}, {"BoardID", board}, {"Playlist", "Campaign"}});
}

// Names no level, only the board, so the level has to come from the BoardInit of the same player
// and board.
json complete(const std::string& player, int64_t at, const std::string& board) {
    return record("LevelComplete", player, at, {{"BoardID", board}, {"GuessCount", 4}});
}

TEST(TelemetryReport, CountsDaysFunnelMedianTimesAndCrashes) {
    // The null at the end is an element that is no record. It must be passed over without losing
    // the ones before it.
    const json first = {init("a", kDay0 + 10, 0, "b0"), complete("a", kDay0 + 70, "b0"),
                        init("a", kDay0 + 80, 1, "b1"), complete("a", kDay0 + 200, "b1"),
                        init("b", kDay0 + 100, 0, "b0"), complete("b", kDay0 + 130, "b0"),
                        init("c", kDay0 + 100, 0, "b0"), complete("c", kDay0 + 190, "b0"),
                        // A daily board counts nowhere in the funnel.
                        record("BoardInit", "c", kDay0 + 300, {{"LevelID", 25}, {"BoardID", "d"}, {"Playlist", "Daily"}}),
                        nullptr};
    const json later = {init("b", kDay0 + 2 * 86400, 1, "b1"),
                        record("CrashReport", "b", kDay0 + 2 * 86400 + 5,
                               {{"Kind", "signal"}, {"Signal", 11}, {"Stack", {"#0 main", "#1 start"}}}),
                        record("CrashReport", "a", kDay0 + 50, {{"Kind", "abort"}})};
    // The third chunk's text is not JSON: it must add neither a record nor a player, and must not
    // stop the report.
    const std::vector<LogChunk> chunks = {{1, "dev-a", (kDay0 + 400) * 1000, 10, first.dump()},
                                          {2, "dev-b", (kDay0 + 2 * 86400) * 1000, 3, later.dump()},
                                          {3, "dev-x", kDay0 * 1000, 1, "not json"}};
    // Three funnel levels means levels 0 to 2. Level 2 is listed though nobody reached it, and its
    // median is null because there is no time to take one from.
    const json r = tesra::server::telemetryReport(chunks, {.funnelLevels = 3, .crashes = 20});

    EXPECT_EQ(r["players"], 3);
    // Records count on the day of their own time, not of their chunk: the first day has nine from
    // the first chunk and the abort crash at kDay0 + 50 from the second, ten in all. The day in
    // between has none and is still listed.
    EXPECT_EQ(r["days"], (json::parse(R"([
        {"day": "2026-12-25", "records": 10, "levels_completed": 4},
        {"day": "2026-12-26", "records": 0, "levels_completed": 0},
        {"day": "2026-12-27", "records": 2, "levels_completed": 0}])")));
    // Level 0: all three (60, 30, 90 s: median 60); level 1: a and b, only a
    // timed (120 s); level 2: nobody.
    EXPECT_EQ(r["levels"], (json::parse(R"([
        {"level": 0, "players": 3, "completions": 3, "median_seconds": 60.0},
        {"level": 1, "players": 2, "completions": 1, "median_seconds": 120.0},
        {"level": 2, "players": 0, "completions": 0, "median_seconds": null}])")));
    ASSERT_EQ(r["crashes"].size(), 2u);
    EXPECT_EQ(r["crashes"][0]["account"], "b");  // newest first
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(r["crashes"][0]["stack"], (json{"#0 main", "#1 start"}));
    EXPECT_EQ(r["crashes"][1]["kind"], "abort");
}

TEST(TelemetryReport, AClockOutsideTheWindowCountsAtArrival) {
    const json chunk = {record("LevelComplete", "a", 5, {{"BoardID", "x"}})};  // 1970
    // The window runs from a day before kDay0 to a day after. The record's time, 5, lies outside
    // it, so the arrival an hour into 2026-12-25 decides the day.
    const json r = tesra::server::telemetryReport({{1, "dev-a", (kDay0 + 3600) * 1000, 1, chunk.dump()}},
                                                  {.fromSeconds = kDay0 - 86400, .toSeconds = kDay0 + 86400});
    EXPECT_EQ(r["days"], (json::parse(R"([{"day": "2026-12-25", "records": 1, "levels_completed": 1}])")));
}

} // namespace
