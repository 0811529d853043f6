#pragma once
// Lays words out as a crossword board that obeys every level rule.
//
// Each attempt places one word that uses all the letters, then adds the
// candidates in a randomised order of preference, each where it crosses the
// board best: a new word must cross at least one placed word, may only meet
// placed letters where they agree, and its other letters must have no
// neighbours across it, so no accidental runs of letters appear. The best of
// several attempts (closest to the wanted number of words, then the most
// crossings, familiar words and the tightest board) is returned.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "content/Word.h"
#include "tools/levelgen/LevelRules.h"
#include "tools/levelgen/Rng.h"

namespace levelgen {

struct Candidate {
    std::string text;        // upper case
    double preference = 1.0; // higher: rather on the board (familiar words)
};

struct BuildRequest {
    std::string letters;               // upper case
    std::vector<Candidate> candidates; // at least one uses all the letters
    int minWords = 2;
    int maxWords = 16;
    int targetWords = 8;
    int attempts = 96;
    BoardLimits limits;
};

struct BuildResult {
    std::vector<Word> words; // row by row, then column, across before down
    double score = 0;
};

class WorkerPool;

// Attempt a draws from Rng(Rng::derive(seed, "attempt", a)), so the result is
// the same whether the attempts run on the calling thread alone (no pool) or
// on any number of workers.
std::optional<BuildResult> BuildBoard(const BuildRequest& request, uint64_t seed, WorkerPool* pool = nullptr);

// Several boards at once, their attempts all shared out among the pool's
// threads in one go (a board alone has too few of them to keep many threads
// busy). Result i is what BuildBoard(*boards[i].request, boards[i].seed) gives.
struct BoardJob {
    const BuildRequest* request;
    uint64_t seed;
};
std::vector<std::optional<BuildResult>> BuildBoards(std::span<const BoardJob> boards, WorkerPool* pool = nullptr);

} // namespace levelgen
