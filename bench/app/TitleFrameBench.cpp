// The cost of one idle frame of the real game: the title screen of a
// returning player (the whole application, its managers, the audio root on a
// silent device and every screen loaded), headless. Logic and layout alone,
// and with software rendering at 540×960. Heap allocations per frame are
// counted by replacing operator new.

#include "app/AppHost.h"
#include "app/GameApp.h"
#include "app/SceneSetup.h"
#include "app/Settings.h"
#include "engine/scene/Engine.h"
#include "engine/scene/World.h"
#include "engine/scene/anim/Animator.h"
#include "engine/storage/Preferences.h"
#include "engine/storage/Storage.h"
#include "engine/time/Time.h"
#include "puzzle/CanvasFlow.h"
#include "puzzle/PuzzleServices.h"

#include <benchmark/benchmark.h>

#include "bench/support/AllocCounter.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <unistd.h>


namespace {

namespace fs = std::filesystem;

void titleFrame(benchmark::State& state, bool render) {
    fs::path data = fs::temp_directory_path() / ("tesra-bench-title-" + std::to_string(::getpid()));
    fs::remove_all(data);
    fs::create_directories(data);
    // A returning player: the title screen, not the first puzzle.
    std::ofstream(data / "Account") << R"({"_aid":"AAAAAAAAAAAAAAAAAAAAAA","_pid":"BBBBBBBBBBBBBBBBBBBBBB",)"
                                    << R"("_dob":1767225600,"funds":{"gold":500},"progression":{"level":12,"apex":12}})";
    engine::Storage::setDataDir(data);
    // Each run is a first look at the title: preferences kept in memory from
    // an earlier run (the same folder name) would count its title screens,
    // and every fourth one opens the membership offer over it.
    engine::Preferences::reload();
    Tesra::Settings::current().headless = true;
    engine::Time::reset();
    {
        engine::EngineOptions o;
        o.headless = true;
        o.width = 540;
        o.height = 960;
        o.renderEveryFrame = render;
        engine::Engine eng(o);
        Tesra::AppHost host;
        eng.setApplication(&host);
        GameApp::Create();
        Tesra::BuildMainScene(eng.world());
        const double dt = 1.0 / 60;
        // Loading, the title's entrance, the music starting: let it settle
        // (loading waits for work on other threads: up to 30 s of wall clock
        // on a busy machine).
        auto inTitle = [&] {
            CanvasFlow* flow = CanvasFlow::Find(eng.world());
            return flow && flow->CanvasAnimator() && flow->CanvasAnimator()->isInState("Title");
        };
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int i = 0; i < 600 || (!inTitle() && std::chrono::steady_clock::now() < giveUp); ++i) eng.step(dt);
        if (!inTitle()) {
            state.SkipWithError("the title screen did not appear");
        } else {
            for (int i = 0; i < 120; ++i) eng.step(dt);
            long long before = benchsupport::allocations();
            long long frames = 0;
            for (auto _ : state) {
                eng.step(dt);
                ++frames;
            }
            state.counters["allocs/frame"] = frames ? static_cast<double>(benchsupport::allocations() - before) / frames : 0;
        }
        host.quit();
    }
    PuzzleServices::Uninstall();
    engine::Storage::setDataDir({});
    fs::remove_all(data);
}

void BM_TitleIdleFrameLogic(benchmark::State& s) { titleFrame(s, false); }
void BM_TitleIdleFrameRendered540x960(benchmark::State& s) { titleFrame(s, true); }

} // namespace

BENCHMARK(BM_TitleIdleFrameLogic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TitleIdleFrameRendered540x960)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
