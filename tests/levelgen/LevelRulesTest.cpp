// The rules every level obeys, on small boards that break one rule each.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "tools/levelgen/LevelRules.h"

namespace {

using levelgen::CheckLevel;

// A runs across and D down. Positions are {row, column} from zero, so {"ACT", {0, 1}, D} starts in
// the top row, second column, and covers rows 0 to 2.
constexpr auto A = Word::HORIZONTAL;
constexpr auto D = Word::VERTICAL;

// Reduces the violations to the names of their rules. A rule broken in several places counts once,
// and the order of the reports does not matter.
std::set<std::string> rules(std::string_view letters, const std::vector<Word>& words,
                            const levelgen::WordChecks& checks = {}) {
    std::set<std::string> out;
    for (const auto& v : CheckLevel(letters, words, {}, checks)) out.insert(v.rule);
    return out;
}

TEST(LevelRules, AWellFormedBoardPasses) {
    // C A T S
    // . C . .
    // . T . .
    const std::vector<Word> words{{"CATS", {0, 0}, A}, {"ACT", {0, 1}, D}};
    // The wheel's letters may come in any order: "STAC" spells both CATS and ACT.
    EXPECT_TRUE(CheckLevel("STAC", words).empty());
}

TEST(LevelRules, EachBrokenBoardNamesItsRule) {
    struct Case {
        const char* name;
        const char* letters;
        std::vector<Word> words;
        // Compared for equality, so a case also fails when its board breaks a rule not listed
        // here.
        std::set<std::string> expect; // every rule the board breaks
    };
    // Some boards cannot break one rule alone. In "crossing letters disagree" the cell (0,1) is A
    // for CATS and S for SAT, which upsets the strict crossword as well. In "eleven columns" CAT
    // fills columns 8 to 10, so the board is too wide and its first column is empty.
    const std::vector<Case> cases = {
        {"two letters on the wheel", "AT", {{"AT", {0, 0}, A}}, {"letters", "word-format"}},
        {"eight letters on the wheel", "ABCDEFGH", {{"ABCDEFGH", {0, 0}, A}}, {"letters"}},
        {"lower-case wheel", "cat", {{"CAT", {0, 0}, A}}, {"letters", "spellable", "longest-word"}},
        {"two-letter word", "CAT", {{"CAT", {0, 0}, A}, {"AT", {0, 1}, D}}, {"word-format"}},
        {"no words", "CAT", {}, {"word-format"}},
        {"a word twice", "CAT", {{"CAT", {0, 0}, A}, {"CAT", {0, 0}, D}}, {"unique-words"}},
        {"needs a second T", "CATS", {{"CATS", {0, 0}, A}, {"TAT", {0, 2}, D}}, {"spellable"}},
        {"no word uses every letter", "CATS", {{"CAT", {0, 0}, A}, {"ACT", {0, 1}, D}}, {"longest-word"}},
        {"crossing letters disagree", "CATS", {{"CATS", {0, 0}, A}, {"SAT", {0, 1}, D}}, {"crossing", "strict-crossword"}},
        // C A T
        // . C A    "CA" and "TC" across are no words of the level
        // . T C
        {"accidental pairs", "CAT", {{"CAT", {0, 0}, A}, {"ACT", {0, 1}, D}, {"TAC", {0, 2}, D}},
         {"strict-crossword"}},
        {"word inside a longer run", "STAC",
         {{"CATS", {0, 0}, A}, {"CAT", {0, 0}, A}, {"ACT", {0, 1}, D}}, {"strict-crossword"}},
        {"two words touching end to end", "CATS",
         {{"CAT", {0, 0}, A}, {"SAT", {0, 3}, A}, {"CATS", {1, 0}, A}}, {"strict-crossword"}},
        {"a word left apart", "CATS", {{"CATS", {0, 0}, A}, {"ACT", {0, 1}, D}, {"SAT", {4, 0}, A}}, {"connected"}},
        {"eleven columns", "CAT", {{"CAT", {0, 8}, A}}, {"board-size", "board-origin"}},
        {"empty first column", "CAT", {{"CAT", {0, 1}, A}, {"ACT", {0, 2}, D}}, {"board-origin"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(rules(c.letters, c.words), c.expect);
    }
}

TEST(LevelRules, TooWideAndTooTallBoards) {
    // Ten columns and twelve rows fit; one more of either does not.
    const std::vector<Word> fits{{"ABCDEFG", {0, 3}, A}, {"ABCDEFG", {0, 0}, D}};
    // Seven letters from column 3 end in column 9, the tenth. Only "board-size" is looked up,
    // since using the same word twice breaks another rule.
    EXPECT_FALSE(rules("ABCDEFG", fits).count("board-size"));
    const std::vector<Word> wide{{"ABCDEFG", {0, 4}, A}, {"ABCDEFG", {0, 0}, D}};
    // One column further right the word ends in column 10, the eleventh.
    EXPECT_TRUE(rules("ABCDEFG", wide).count("board-size"));
    const std::vector<Word> tall{{"ABCDEFG", {6, 0}, D}};
    // Starting in row 6, seven letters end in row 12, the thirteenth.
    EXPECT_TRUE(rules("ABCDEFG", tall).count("board-size"));
    // Starting in row 5 they end in row 11, the twelfth and last that fits.
    EXPECT_FALSE(rules("ABCDEFG", {{"ABCDEFG", {5, 0}, D}}).count("board-size"));
}

TEST(LevelRules, BoardWordsComeFromTheCorpusAndNeverFromTheBlocklists) {
    // The lists are in lower case and the board words in upper case; the check has to match them
    // all the same.
    const std::unordered_set<std::string> corpus{"cats", "act", "tac"};
    const auto blocked = levelgen::Blocklist::FromText("tac\n");
    const auto noBoard = levelgen::Blocklist::FromText("ca*\n");
    const std::vector<Word> words{{"CATS", {0, 0}, A}, {"ACT", {0, 1}, D}};
    EXPECT_TRUE(rules("STAC", words, {&corpus, nullptr, nullptr}).empty());
    const std::unordered_set<std::string> small{"act"};
    // ACT is in this corpus and CATS is not, so one missing word is enough.
    EXPECT_EQ(rules("STAC", words, {&small, nullptr, nullptr}), std::set<std::string>{"in-corpus"});
    // "tac" is blocked but is not on this board. The report comes from "ca*", which catches CATS:
    // the no-board list reports under the same rule name as the blocklist.
    EXPECT_EQ(rules("STAC", words, {&corpus, &blocked, &noBoard}), std::set<std::string>{"blocklist"});
    const std::vector<Word> withBlocked{{"TACS", {0, 0}, A}, {"TAC", {0, 0}, D}};
    // Here TAC itself is on the board, and the blocklist works without a corpus.
    EXPECT_TRUE(rules("STAC", withBlocked, {nullptr, &blocked, nullptr}).count("blocklist"));
}

TEST(LevelRules, MeasureCountsCellsAndCrossings) {
    // CATS and ACT share the A: 4 + 3 - 1 = 6 letter cells and one crossing. The board spans 3
    // rows by 4 columns, so the density is 6 / 12 = 0.5.
    const auto shape = levelgen::MeasureBoard({{"CATS", {0, 0}, A}, {"ACT", {0, 1}, D}});
    EXPECT_EQ(shape.rows, 3);
    EXPECT_EQ(shape.columns, 4);
    EXPECT_EQ(shape.letterCells, 6);
    EXPECT_EQ(shape.crossings, 1);
    EXPECT_DOUBLE_EQ(shape.density(), 0.5);
}

} // namespace
