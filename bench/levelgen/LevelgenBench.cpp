// The level generator's cost on the hard end of the campaign.
//
//   Generate/jobs:N   130 levels: a campaign of twelve regions (10 levels of
//                     5 letters, 20 of 6, 90 of 7) and ten daily puzzles
//                     from the packaged word lists, with N worker threads.
//                     Jobs 2 is the reference for jobs 8: the generator
//                     should be at least 3x faster with eight. Jobs 1 shows
//                     what the second thread brings.
//
// Real time is what counts (the workers run beside the caller).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "tools/levelgen/Generator.h"

namespace {

using namespace levelgen;

// The packaged board words stand in for SCOWL, so the benchmark reads no
// system lists and measures only the generator.
const Lexicon& lexicon() {
    static const Lexicon lex = [] {
        std::ifstream in(std::string(TESRA_ASSETS) + "/corpus.txt");
        std::vector<LexiconWord> words;
        std::string w;
        while (std::getline(in, w)) words.push_back({w, 20});
        return Lexicon::FromLists(std::move(words), {});
    }();
    return lex;
}

const Themes& themes() {
    static const Themes t = Themes::Load(std::string(LEVELGEN_DATA_DIR) + "/themes.json");
    return t;
}

void Generate(benchmark::State& state) {
    GeneratorOptions o;
    o.seed = 7;
    o.jobs = static_cast<int>(state.range(0));
    o.campaignRegions = 12; // of ten levels each
    o.dailyLevels = 10;
    // The campaign's own stages for 5, 6 and 7 letters, closer together.
    const auto stages = DefaultCampaignStages();
    o.stages = {stages[2], stages[3], stages[4]};
    o.stages[0].firstLevel = 0;
    o.stages[1].firstLevel = 10;
    o.stages[2].firstLevel = 30;
    size_t words = 0;
    for (auto _ : state) {
        const Playlists p = levelgen::Generate(lexicon(), themes(), o);
        for (const auto& r : p.campaign)
            for (const auto& l : r.levels) words += l.words.size();
        benchmark::DoNotOptimize(words);
    }
    state.counters["levels"] = 130;
}
double minimum(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }

BENCHMARK(Generate)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(2)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->ComputeStatistics("min", minimum);

} // namespace

BENCHMARK_MAIN();
