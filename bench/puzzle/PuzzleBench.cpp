// The puzzle screen's frame cost and the cost of a found word.
//
//   PuzzleFrame/logic     one frame of a 7-letter, 16-word board while a
//                         word's letters fly to their tiles and a hint's
//                         effect plays (headless, nothing drawn)
//   PuzzleFrame/software  the same frame drawn by the software renderer at 540×960
//   OnGuess               a new board word: tiles, telemetry-free bookkeeping,
//                         and the saved board written to the account (and its files)
//
// Budget: a frame is 16.7 ms; logic should stay under 5% of it, logic and
// software drawing under 40%.

#include <benchmark/benchmark.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "tests/puzzle/PuzzleFixture.h"

using namespace puzzletest;

namespace {

// The packaged campaign's 7-letter level with the most words, with one word
// more on a row of its own below the crossword: 16 words.
std::string benchCampaign() {
    auto all = nlohmann::ordered_json::parse(Packaged("Campaign.playlist.json"));
    auto rowsOf = [](const nlohmann::ordered_json& level) {
        int rows = 0;
        for (auto it = level["words"].begin(); it != level["words"].end(); ++it) {
            int r = it.value()[0].get<int>(), dir = it.value()[2].get<int>();
            int len = static_cast<int>(it.key().size());
            rows = std::max(rows, dir == 1 ? r + len : r + 1);
        }
        return rows;
    };
    // Room for the extra row (a gap and the word) within the 12 rows a board may have.
    nlohmann::ordered_json best;
    for (auto& r : all)
        for (auto& l : r["levels"])
            if (l["letters"].get<std::string>().size() == 7 && rowsOf(l) <= 10 &&
                (best.is_null() || l["words"].size() > best["words"].size()))
                best = l;
    int rows = rowsOf(best);
    // A short word the wheel spells that the board does not have yet.
    std::string extra;
    std::string letters = best["letters"];
    for (const char* cand : {"TEA", "EAT", "ATE", "SET", "SEA", "TEN", "NET", "ART", "RAT", "TAR", "ORE", "ROE", "ONE", "END"}) {
        std::string c = cand, pool = letters;
        bool ok = true;
        for (char ch : c) {
            auto p = pool.find(ch);
            if (p == std::string::npos) ok = false;
            else pool.erase(p, 1);
        }
        if (ok && !best["words"].contains(c)) {
            extra = c;
            break;
        }
    }
    if (!extra.empty()) best["words"][extra] = {rows + 1, 0, 0};
    nlohmann::ordered_json region = {{"name", "Bench"}, {"background", "meadow.svg"}, {"colorTheme", "ff8a5c"},
                                     {"mode", "light"}, {"levels", {best, best}}};
    return nlohmann::ordered_json::array({region}).dump();
}

struct Bench {
    std::unique_ptr<PuzzleGame> g;
    std::vector<Word> words;
    size_t next = 0;

    explicit Bench(bool render) {
        GameOptions o;
        o.campaign = benchCampaign();
        o.daily = o.campaign;
        o.renderEveryFrame = render;
        o.accountDefaults = {{"funds.gold", 100000}, {"funds.random_tip", 1000}, {"progression.level", 0}};
        g = std::make_unique<PuzzleGame>(o);
        reload();
    }
    void reload() {
        g->levels.LoadPuzzle("Campaign");
        g->settle(0.8);
        words = g->board().GetLevelWords();
        next = 0;
    }
    // Types the next unfound word (its letters take off) and plays a hint's
    // effect; starts the board again when every word is found.
    void arm() {
        for (int tries = 0; tries < 2; ++tries) {
            while (next < words.size()) {
                const Word& w = words[next++];
                bool open = false;
                for (Tile* t : g->board().TilesOf(w)) open = open || t->getState() == Tile::STATE::EMPTY;
                if (!open || g->slotsFor(w.Text()).empty()) continue;
                g->d().type(w.Text());
                g->d().input().keyDown(engine::Key::Enter);
                g->d().frame();
                std::vector<Tile*> openTiles = g->board().OpenTiles();
                if (openTiles.size() > 2) g->board().PlayEffectOnTile("random_tip", *openTiles.front());
                return;
            }
            reload();
        }
    }
};

void PuzzleFrame(benchmark::State& state, bool render) {
    Bench b(render);
    int inFlight = 0, frames = 0;
    for (auto _ : state) {
        if (frames++ % 12 == 0) {
            state.PauseTiming();
            b.arm();
            state.ResumeTiming();
        }
        b.g->d().frame();
        inFlight += b.g->wheel().LettersInFlight();
    }
    state.counters["letters_in_flight"] = benchmark::Counter(inFlight, benchmark::Counter::kAvgIterations);
}

void PuzzleFrameLogic(benchmark::State& state) { PuzzleFrame(state, false); }
void PuzzleFrameSoftware(benchmark::State& state) { PuzzleFrame(state, true); }

bool hasOpenTile(BoardMgr& board, const Word& w) {
    for (Tile* t : board.TilesOf(w))
        if (t->getState() == Tile::STATE::EMPTY) return true;
    return false;
}

void OnGuess(benchmark::State& state) {
    Bench b(false);
    for (auto _ : state) {
        state.PauseTiming();
        while (b.next < b.words.size() && !hasOpenTile(b.g->board(), b.words[b.next])) ++b.next;
        if (b.next >= b.words.size()) {
            b.g->levels.LoadPuzzle("Campaign");
            b.g->d().frame();
            b.next = 0;
        }
        const std::string word = b.words[b.next++].Text();
        state.ResumeTiming();
        benchmark::DoNotOptimize(b.g->board().OnGuess(word));
    }
}

} // namespace

BENCHMARK(PuzzleFrameLogic)->Name("PuzzleFrame/logic")->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(PuzzleFrameSoftware)->Name("PuzzleFrame/software_540x960")->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(OnGuess)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

BENCHMARK_MAIN();
