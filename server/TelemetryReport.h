#pragma once
// What the console shows of the telemetry devices uploaded: records and
// completed levels per UTC day, the funnel of the campaign's first levels
// (how many players reached each, from "BoardInit" with "Playlist"
// "Campaign" and its "LevelID", counted from 0), the median time from a
// board's "BoardInit" to its "LevelComplete" per level, and the newest
// "CrashReport" records with their stacks.
//
// A player is the record's "@account_id", or its "@device_id" before the
// device has an account; a record's time is its "@timestamp" (Unix
// seconds), or the chunk's arrival when it has none.

#include <cstddef>
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "server/store/LogStore.h"

namespace tesra::server {

struct TelemetryReportLimits {
    int funnelLevels = 30;
    size_t crashes = 20;
    // Device clocks can be wrong: a "@timestamp" outside these Unix seconds
    // counts at the chunk's arrival instead.
    int64_t fromSeconds = 0, toSeconds = INT64_MAX;
};

// {"players": n,
//  "days": [{"day": "YYYY-MM-DD", "records", "levels_completed"}...] every day
//          from the first to the last,
//  "levels": [{"level", "players", "completions", "median_seconds" (null
//          without a completion)}...] for levels 0 to funnelLevels - 1,
//  "crashes": [{"at", "device", "account", "kind", "signal", "reason",
//          "version", "stack", "log"}...] newest first}
nlohmann::json telemetryReport(const std::vector<store::LogChunk>& chunks, TelemetryReportLimits limits = {});

} // namespace tesra::server
