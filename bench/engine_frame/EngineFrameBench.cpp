// The cost of one idle frame of a representative screen (about forty widgets,
// a few texts, a progress bar filling in a loop, a pulsing button), headless:
// the logic and layout alone, and with software rendering at 540×960. Heap
// allocations per frame are counted by replacing operator new; an idle
// screen must not allocate once it has settled.

#include "engine/scene/Engine.h"
#include "engine/scene/World.h"
#include "engine/time/Time.h"

#include <benchmark/benchmark.h>

#include "bench/support/AllocCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>


namespace {

void idleFrame(benchmark::State& state, bool render) {
    engine::Time::reset();
    engine::EngineOptions o;
    o.headless = true;
    o.width = 540;
    o.height = 960;
    o.renderEveryFrame = render;
    engine::Engine eng(o);
    eng.world().loadScene(TESRA_BENCH_DIR "/idle_screen.json");
    const double dt = 1.0 / 60;
    for (int i = 0; i < 240; ++i) eng.step(dt);  // settle: textures made, storage grown
    long long before = benchsupport::allocations();
    for (auto _ : state) eng.step(dt);
    long long allocs = benchsupport::allocations() - before;
    state.counters["allocs/frame"] = benchmark::Counter(static_cast<double>(allocs) / static_cast<double>(state.iterations()));
    state.counters["widgets"] = static_cast<double>(eng.world().drawList().entries().size());
    // Share of the 16.7 ms frame budget.
    // seconds / (iterations / 6000) = 100 × (seconds per frame) / (1/60 s).
    state.counters["budget%"] = benchmark::Counter(static_cast<double>(state.iterations()) / 6000.0,
                                                   benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_IdleFrameLogic(benchmark::State& state) { idleFrame(state, false); }
void BM_IdleFrameRendered540x960(benchmark::State& state) { idleFrame(state, true); }

} // namespace

BENCHMARK(BM_IdleFrameLogic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleFrameRendered540x960)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
