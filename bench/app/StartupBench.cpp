// Start-up of a returning player, offline, headless with every frame drawn at
// 540×960 and artwork rasterised on background jobs as in a window, timed from
// making the engine. Counters:
//   interactive_ms   to the end of the first frame drawn with the title screen
//                    taking input (its entrance has begun: its buttons answer
//                    from that frame on). Frames stepped only because the
//                    loading bar was still filling (the content in, the bar's
//                    specified 0.66 s not yet run) are left out: that is the
//                    bar's own time, not work the game could do sooner.
//   scene_ms         making the application object and building the scene,
//                    on the main thread before the first frame;
//   content_ms       until the packaged content is read, parsed and checked;
//   to_title_ms      until the title's entrance has ended, everything counted
//                    (not until no raster is pending: a raster the loading
//                    screen asked for and left when it went stays pending
//                    until the renderer drops it, 60 to 120 drawn frames
//                    later);
//   longest_frame_ms the longest single frame on the way.
// Next to it the reference: a plain program reading the same packaged content
// files and parsing them (the playlists as JSON, the word lists into lines).
//
// Frames are stepped back to back at 1/60 s of game time each, so the frames
// of the specified animations (the bar's fill, the title's entrance) take
// their game time in frames, whatever the machine.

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
#include "engine/scene/ui/Slider.h"
#include "engine/scene/anim/Animator.h"
#include "engine/storage/Preferences.h"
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
    double interactiveTotal = 0, sceneTotal = 0, contentTotal = 0, titleTotal = 0, longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::path data = fs::temp_directory_path() / ("tesra-bench-start-" + std::to_string(::getpid()));
        fs::remove_all(data);
        fs::create_directories(data);
        std::ofstream(data / "Account") << R"({"_aid":"AAAAAAAAAAAAAAAAAAAAAA","_pid":"BBBBBBBBBBBBBBBBBBBBBB",)"
                                        << R"("_dob":1767225600,"funds":{"gold":500},"progression":{"level":12,"apex":12}})";
        engine::Storage::setDataDir(data);
        engine::Preferences::reload();  // not an earlier run's, kept in memory
        Tesra::Settings::current().headless = true;
        Tesra::Settings::current().offline = true;
        Tesra::Settings::current().serverUrl = Tesra::Settings::kOfflineServerUrl;
        engine::Time::reset();
        state.ResumeTiming();
        const auto start = Clock::now();
        double worst = 0, barOnly = 0, content = -1, interactive = -1;
        bool entered = false;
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
            const auto sceneStart = Clock::now();
            GameApp::Create();
            Tesra::BuildMainScene(eng.world());
            sceneTotal += ms(Clock::now() - sceneStart);
            engine::GameObject& loadingObject = eng.world().require("/CanvasMgr/Loading");
            engine::Ref<LoadingScreen> loading(loadingObject.getComponent<LoadingScreen>());
            engine::GameObject* barObject = loadingObject.find("ProgressBar");
            engine::Ref<engine::Slider> bar(barObject ? barObject->getComponent<engine::Slider>() : nullptr);
            const auto giveUp = start + std::chrono::seconds(60);
            while (!entered && Clock::now() < giveUp) {
                // Content in and the bar not yet full: only the bar's fill is left.
                const bool fillOnly = loading && loading->LoadingFinished() && bar && bar->value() < 1.0f;
                const auto f0 = Clock::now();
                eng.step(1.0 / 60);
                const double took = ms(Clock::now() - f0);
                worst = std::max(worst, took);
                if (fillOnly) barOnly += took;
                if (content < 0 && loading && loading->LoadingFinished()) content = ms(Clock::now() - start);
                CanvasFlow* flow = CanvasFlow::Find(eng.world());
                engine::Animator* canvas = flow ? flow->CanvasAnimator() : nullptr;
                if (interactive < 0 && flow && flow->TitleOnScreen()) interactive = ms(Clock::now() - start) - barOnly;
                entered = canvas && canvas->isInState("Title");
            }
            titleTotal += ms(Clock::now() - start);
            interactiveTotal += interactive;
            contentTotal += content;
            longest = std::max(longest, worst);
            state.PauseTiming();
            host.quit();
        }
        PuzzleServices::Uninstall();
        engine::Storage::setDataDir({});
        fs::remove_all(data);
        if (!entered) state.SkipWithError("the title screen did not appear");
        state.ResumeTiming();
    }
    using C = benchmark::Counter;
    state.counters["interactive_ms"] = C(interactiveTotal, C::kAvgIterations);
    state.counters["scene_ms"] = C(sceneTotal, C::kAvgIterations);
    state.counters["content_ms"] = C(contentTotal, C::kAvgIterations);
    state.counters["to_title_ms"] = C(titleTotal, C::kAvgIterations);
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
