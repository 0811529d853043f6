#pragma once
// The level rules as the generator uses them: the game's own rules
// (content/LevelRules.h) plus the generator's word lists:
//
//   in-corpus        board words are words of corpus.txt        (with a corpus)
//   blocklist        no blocked or no-board word on the board   (with the lists)

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "content/LevelRules.h"
#include "content/Word.h"
#include "tools/levelgen/Blocklist.h"

namespace levelgen {

using Violation = LevelRules::Violation;
using BoardLimits = LevelRules::BoardLimits;

struct WordChecks {
    const std::unordered_set<std::string>* corpus = nullptr; // lower-case words a board may use
    const Blocklist* blocklist = nullptr;
    const Blocklist* noBoard = nullptr;
};

std::vector<Violation> CheckLevel(std::string_view letters, const std::vector<Word>& words,
                                  const BoardLimits& limits = {}, const WordChecks& checks = {});

// Board measures for the summary.
struct BoardShape {
    int rows = 0, columns = 0, letterCells = 0, crossings = 0;
    double density() const { return rows > 0 && columns > 0 ? double(letterCells) / (rows * columns) : 0; }
};
BoardShape MeasureBoard(const std::vector<Word>& words);

} // namespace levelgen
