// Start-up of a returning player, offline, headless with every frame drawn at
// 540×960 and artwork rasterised on background jobs as in a window: from
// making the engine to the first frame of the interactive title screen with
// all its artwork drawn. Counters: that time; content_ms, the time until the
// packaged content is read and parsed (the loading screen may go on); and the
// longest single frame on the way. Next to it the reference: a plain program
// reading the same packaged content files and parsing them (the playlists as
// JSON, the word lists into lines).
//
// Frames are stepped back to back at 1/60 s of game time each, so to_title_ms
// also holds the frames of the loading bar's fill and the title's entrance,
// which take their specified game time whatever the machine.

#include "app/AppHost.h"
#include "app/GameApp.h"
#include "app/LoadingScreen.h"
#include "app/SceneSetup.h"
#include "app/Settings.h"
#include "content/LevelMgr.h"
#include "content/WordListMgr.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/render/Renderer.h"
#include "engine/scene/anim/Animator.h"
#include "engine/storage/Storage.h"
#include "engine/time/Time.h"
#include "puzzle/CanvasFlow.h"
#include "puzzle/PuzzleServices.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_StartupToInteractiveTitle(benchmark::State& state) {
    double total = 0, contentTotal = 0, longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::path data = fs::temp_directory_path() / ("tesra-bench-start-" + std::to_string(::getpid()));
        fs::remove_all(data);
        fs::create_directories(data);
        std::ofstream(data / "Account") << R"({"_aid":"AAAAAAAAAAAAAAAAAAAAAA","_pid":"BBBBBBBBBBBBBBBBBBBBBB",)"
                                        << R"("_dob":1767225600,"funds":{"gold":500},"progression":{"level":12,"apex":12}})";
        engine::Storage::setDataDir(data);
        Tesra::Settings::current().headless = true;
        Tesra::Settings::current().offline = true;
        Tesra::Settings::current().serverUrl = Tesra::Settings::kOfflineServerUrl;
        engine::Time::reset();
        state.ResumeTiming();
        const auto start = Clock::now();
        double worst = 0;
        bool interactive = false;
        {
            engine::EngineOptions o;
            o.headless = true;
            o.width = 540;
            o.height = 960;
            o.renderEveryFrame = true;
            engine::Engine eng(o);
            eng.renderer().setBackgroundRasters(true);  // as in a window
            Tesra::AppHost host;
            eng.setApplication(&host);
            GameApp::Create();
            Tesra::BuildMainScene(eng.world());
            engine::Ref<LoadingScreen> loading(eng.world().require("/CanvasMgr/Loading").getComponent<LoadingScreen>());
            double content = -1;
            const auto giveUp = start + std::chrono::seconds(60);
            while (!interactive && Clock::now() < giveUp) {
                const auto f0 = Clock::now();
                eng.step(1.0 / 60);
                worst = std::max(worst, ms(Clock::now() - f0));
                if (content < 0 && loading && loading->LoadingFinished())
                    content = ms(Clock::now() - start);
                CanvasFlow* flow = CanvasFlow::Find(eng.world());
                interactive = flow && flow->CanvasAnimator() && flow->CanvasAnimator()->isInState("Title") &&
                              eng.renderer().pendingRasters() == 0;
            }
            total += ms(Clock::now() - start);
            contentTotal += content;
            longest = std::max(longest, worst);
            state.PauseTiming();
            host.quit();
        }
        PuzzleServices::Uninstall();
        engine::Storage::setDataDir({});
        fs::remove_all(data);
        if (!interactive) state.SkipWithError("the title screen did not appear");
        state.ResumeTiming();
    }
    state.counters["to_title_ms"] = benchmark::Counter(total, benchmark::Counter::kAvgIterations);
    state.counters["content_ms"] = benchmark::Counter(contentTotal, benchmark::Counter::kAvgIterations);
    state.counters["longest_frame_ms"] = longest;
}

void BM_ReadAndParseContentReference(benchmark::State& state) {
    const fs::path dir = engine::Storage::assetsDir();
    size_t items = 0;
    for (auto _ : state) {
        for (const char* f : {LevelMgr::CAMPAIGN_FILE, LevelMgr::DAILY_FILE}) {
            std::ifstream in(dir / f, std::ios::binary);
            std::stringstream ss;
            ss << in.rdbuf();
            items += nlohmann::json::parse(ss.str()).size();
        }
        for (const char* f : {WordListMgr::CORPUS_FILE, WordListMgr::BONUS_FILE}) {
            std::ifstream in(dir / f, std::ios::binary);
            std::string line;
            std::vector<std::string> words;
            while (std::getline(in, line)) words.push_back(line);
            items += words.size();
        }
    }
    benchmark::DoNotOptimize(items);
}

} // namespace

BENCHMARK(BM_StartupToInteractiveTitle)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadAndParseContentReference)->Unit(benchmark::kMillisecond);
