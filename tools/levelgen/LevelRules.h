#pragma once
// The rules every level obeys, checked on its letters and words as the game
// reads them:
//
//   letters          3 to 7 letters A-Z on the wheel
//   word-format      words of 3 or more letters A-Z, none longer than the wheel
//   unique-words     no word twice
//   spellable        every word can be spelled from the wheel (as a multiset)
//   longest-word     a word uses all the wheel's letters
//   board-size       at most 10 columns and 12 rows
//   board-origin     the board starts at row 0 and column 0 (no empty margin)
//   crossing         words that share a cell agree on its letter
//   strict-crossword every horizontal or vertical run of two or more letters
//                    is exactly one of the level's words in that direction
//   connected        every letter can be reached from every other
//   in-corpus        board words are words of corpus.txt        (with a corpus)
//   blocklist        no blocked or no-board word on the board   (with the lists)

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "content/Word.h"
#include "tools/levelgen/Blocklist.h"

namespace levelgen {

struct Violation {
    std::string rule;
    std::string detail;
};

struct BoardLimits {
    int maxColumns = 10;
    int maxRows = 12;
    int minLetters = 3;
    int maxLetters = 7;
};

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
