// The real `tesra` binary and a log endpoint on loopback: a run with the
// server down keeps its records on disk, the next run with the server up
// sends them and its own; every event record arrives exactly once and no
// chunk file is left behind.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "telemetry/ChunkFileSystem.h"
#include "tests/support/ScriptedHttpServer.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using Pellix::LogStream::ChunkFileSystem;

namespace {

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

int play(const fs::path& data, const std::string& server, int levels) {
    const std::string cmd = "timeout 120 " + std::string(TESRA_BINARY) + " --headless --autoplay " +
                            std::to_string(levels) + " --ads never --data-dir " + data.string() + " --server " + server +
                            " >/dev/null 2>&1";
    return std::system(cmd.c_str());
}

// Record text → how often, for the event records in these lines.
// What the run says it wrote, from its log file.
int writtenCount(const fs::path& data) {
    const std::string log = readAll(data / "tesra.log");
    std::smatch m;
    if (!std::regex_search(log, m, std::regex("LogStream: ([0-9]+) event records written"))) return -1;
    return std::stoi(m[1]);
}

void countLines(const std::string& text, std::map<std::string, int>& into) {
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) ++into[nlohmann::json::parse(line).dump()];
}

} // namespace

TEST(TelemetryUpload, EveryEventRecordReachesTheServerOnceAndNoChunkFileIsLeft) {
    ::setenv("no_proxy", "127.0.0.1", 1);
    engine::testing::TempDir temp("upload-e2e");
    const fs::path data = temp.path() / "data";

    // Server down for the whole run: the records stay on disk.
    ASSERT_EQ(play(data, "http://127.0.0.1:1", 3), 0);
    std::map<std::string, int> offline;
    for (const std::string& f : ChunkFileSystem::GetChunkFilepaths(data, "events")) countLines(readAll(f), offline);
    ASSERT_FALSE(offline.empty());
    const int firstRun = writtenCount(data);
    int offlineTotal = 0;
    for (const auto& [rec, times] : offline) offlineTotal += times;
    EXPECT_EQ(offlineTotal, firstRun);

    // Up for the next start.
    engine::testing::ScriptedHttpServer server;
    ASSERT_EQ(play(data, server.url(""), 20), 0);
    EXPECT_TRUE(ChunkFileSystem::GetChunkFilepaths(data, "events").empty());
    EXPECT_TRUE(ChunkFileSystem::GetChunkFilepaths(data, "logs").empty());

    std::map<std::string, int> received;
    std::map<std::string, int> perBoot;
    for (const auto& rq : server.requests()) {
        if (rq.target != "/log") continue;
        ASSERT_EQ(rq.method, "POST");
        for (const auto& rec : nlohmann::json::parse(rq.body)) {
            if (rec.at("method") != "event") continue;
            ++received[rec.dump()];
            ++perBoot[rec["meta"]["@boot_id"].get<std::string>()];
        }
    }
    // The first run's records: each as often as it was written.
    for (const auto& [rec, times] : offline) EXPECT_EQ(received[rec], times) << rec;
    // The second run's: as many as it says it wrote, and nothing twice.
    const int secondRun = writtenCount(data);
    ASSERT_GT(secondRun, 0);
    int total = 0;
    for (const auto& [rec, times] : received) total += times;
    EXPECT_EQ(total, firstRun + secondRun);
    EXPECT_EQ(perBoot.size(), 2u);
}
