#pragma once
// The rules of the game's levels, one set for the game's loader and the
// level generator's validator. Checked on a level's letters and words as the
// game reads them:
//
//   rule             what it asks                                   at load
//   letters          3 to 7 letters A-Z on the wheel                  yes
//   word-format      words of 3 or more letters A-Z, none longer      yes
//                    than the wheel, and at least one word
//   unique-words     no word twice                                    yes
//   spellable        every word can be spelled from the wheel         yes
//                    (as a multiset)
//   board-size       at most 10 columns and 12 rows                   yes
//   crossing         words that share a cell agree on its letter      yes
//   longest-word     a word uses all the wheel's letters
//   board-origin     the board starts at row 0 and column 0
//   strict-crossword every horizontal or vertical run of two or more
//                    letters is exactly one of the level's words in
//                    that direction
//   connected        every letter can be reached from every other
//
// The rules marked "at load" are those without which a level cannot be
// played (a word the wheel cannot spell, a board of nine million tiles):
// the game refuses a playlist holding such a level. The others make a
// well-made level; the validator reports them. A region's gift and daily
// rewards must be known funds, and its background a bare file name.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "content/Word.h"

struct Region;

namespace LevelRules {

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

// Further rules on each word (the generator's corpus and blocklists): the
// violations of the word, given in upper case.
using WordCheck = std::function<std::vector<Violation>(const std::string& word)>;

// Every rule above (and `wordCheck` on each word).
std::vector<Violation> Check(std::string_view letters, const std::vector<Word>& words,
                             const BoardLimits& limits = {}, const WordCheck& wordCheck = {});
// Only the rules checked at load.
std::vector<Violation> CheckPlayable(std::string_view letters, const std::vector<Word>& words,
                                     const BoardLimits& limits = {});
bool CheckedAtLoad(std::string_view rule);

// The funds a gift may pay ("funds." + key in the account).
bool IsGiftKey(std::string_view key);
// A file name without any folder part ("dunes.svg", not "../x" or ".hidden").
bool IsBareFileName(std::string_view name);
// The region's own rules (at load): "gift" and "background".
std::vector<Violation> CheckRegion(const Region& region);

} // namespace LevelRules
