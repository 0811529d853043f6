// Frames of the real game while 3,000 telemetry chunk files left by earlier
// runs drain to the game server: start-up to the interactive title screen
// (counter "startup_ms") and the cost of one title-screen frame (logic and
// layout) while the uploads run, next to the same frame with an empty queue.
// The measured frames are paced at 60 per second (ten seconds of play);
// counter "files_sent": chunk files uploaded meanwhile; "worst_ms": the
// longest measured frame.
//
// The server: a loopback HTTP server in this process that answers 200 to
// everything (or a running tesra-server when TESRA_BENCH_SERVER names it).

#include "app/AppHost.h"
#include "app/GameApp.h"
#include "app/SceneSetup.h"
#include "app/Settings.h"
#include "engine/scene/Engine.h"
#include "engine/scene/anim/Animator.h"
#include "engine/storage/Preferences.h"
#include "engine/storage/Storage.h"
#include "engine/time/Time.h"
#include "puzzle/CanvasFlow.h"
#include "puzzle/PuzzleServices.h"
#include "telemetry/ChunkFileSystem.h"
#include "tests/support/ScriptedHttpServer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Pellix::LogStream::ChunkFileMessageWriter;
using Pellix::LogStream::ChunkFileSystem;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void drainFrame(benchmark::State& state, int queuedFiles) {
    ::setenv("no_proxy", "127.0.0.1", 1);
    std::unique_ptr<engine::testing::ScriptedHttpServer> local;
    if (const char* url = std::getenv("TESRA_BENCH_SERVER")) {
        Tesra::Settings::current().serverUrl = url;
    } else {
        local = std::make_unique<engine::testing::ScriptedHttpServer>();
        Tesra::Settings::current().serverUrl = local->url("");
    }
    fs::path data = fs::temp_directory_path() / ("tesra-bench-drain-" + std::to_string(::getpid()));
    fs::remove_all(data);
    fs::create_directories(data);
    std::ofstream(data / "Account") << R"({"_aid":"AAAAAAAAAAAAAAAAAAAAAA","_pid":"BBBBBBBBBBBBBBBBBBBBBB",)"
                                    << R"("_dob":1767225600,"funds":{"gold":500},"progression":{"level":12,"apex":12}})";
    // Chunk files of a few kilobytes each, as short sessions leave them.
    std::string text;
    for (int i = 0; i < 20; ++i)
        text += R"({"msg":"FoundWord","method":"event","app":"client","meta":{"@device_id":"5e0b7d3c9a1f4e2d8b6a0c7f1e3d5b9a","@timestamp":1767225600,"LevelID":12,"Word":"PLANET","IsBonus":false}})"
                "\n";
    for (int i = 0; i < queuedFiles; ++i)
        std::ofstream(data / ChunkFileMessageWriter::FileName("events", 1700000000 + i)) << text;
    engine::Storage::setDataDir(data);
    engine::Preferences::reload();  // not an earlier run's, kept in memory
    Tesra::Settings::current().headless = true;
    engine::Time::reset();
    {
        engine::EngineOptions o;
        o.headless = true;
        o.width = 540;
        o.height = 960;
        engine::Engine eng(o);
        Tesra::AppHost host;
        eng.setApplication(&host);
        const auto start = Clock::now();
        GameApp::Create();
        Tesra::BuildMainScene(eng.world());
        const double dt = 1.0 / 60;
        auto inTitle = [&] {
            CanvasFlow* flow = CanvasFlow::Find(eng.world());
            return flow && flow->CanvasAnimator() && flow->CanvasAnimator()->isInState("Title");
        };
        const auto giveUp = start + std::chrono::seconds(30);
        while (!inTitle() && Clock::now() < giveUp) eng.step(dt);
        state.counters["startup_ms"] = ms(Clock::now() - start);
        if (!inTitle()) {
            state.SkipWithError("the title screen did not appear");
        } else {
            const std::size_t before = ChunkFileSystem::GetChunkFilepaths(data, "events").size();
            double worst = 0;
            // Frames at the game's 60 per second, so the uploads (which run
            // on other threads and the server) get the time they would.
            auto next = Clock::now();
            for (auto _ : state) {
                const auto f0 = Clock::now();
                eng.step(dt);
                worst = std::max(worst, ms(Clock::now() - f0));
                state.PauseTiming();
                next += std::chrono::microseconds(16667);
                std::this_thread::sleep_until(next);
                state.ResumeTiming();
            }
            const std::size_t after = ChunkFileSystem::GetChunkFilepaths(data, "events").size();
            state.counters["files_sent"] = static_cast<double>(before > after ? before - after : 0);
            state.counters["worst_ms"] = worst;
        }
        host.quit();
    }
    PuzzleServices::Uninstall();
    engine::Storage::setDataDir({});
    fs::remove_all(data);
}

void BM_TitleFrameWhile3000ChunkFilesDrain(benchmark::State& s) { drainFrame(s, 3000); }
void BM_TitleFrameNothingQueued(benchmark::State& s) { drainFrame(s, 0); }

} // namespace

BENCHMARK(BM_TitleFrameWhile3000ChunkFilesDrain)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK(BM_TitleFrameNothingQueued)->Unit(benchmark::kMicrosecond)->Iterations(600);
