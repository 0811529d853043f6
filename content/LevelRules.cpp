/*
 * Judges a level's wheel letters, its words and the board they form, and a region's gifts and
 * background, and returns the broken rules as pairs of name and detail; an empty list means none
 * was broken. Check and CheckPlayable share checkRules, which works in stages: the words against
 * the wheel, the extent of the board, then a grid of letters from which crossings, runs and
 * connectedness are read. The stages must keep this order, as the grid is sized from the extent
 * and needs at least one word. Most broken rules don't stop the checking, so one call can report
 * several.
 */
#include "content/LevelRules.h"

#include <algorithm>
#include <array>
#include <map>

#include "content/Region.h"

namespace LevelRules {

namespace {

// True for an empty string as well, so callers test the length separately.
bool isUpperWord(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Index 0 counts A and 25 counts Z: "LEVEL" gives E 2, L 2, V 1. Other characters are not counted;
// isUpperWord is what reports them.
std::array<int, 26> counts(std::string_view s) {
    std::array<int, 26> n{};
    for (char c : s)
        if (c >= 'A' && c <= 'Z') ++n[static_cast<size_t>(c - 'A')];
    return n;
}

std::string cell(int r, int c) { return "row " + std::to_string(r) + ", column " + std::to_string(c); }

const char* dirName(Word::DIRECTION d) { return d == Word::VERTICAL ? "down" : "across"; }

constexpr int kMaxGrid = 64; // larger boards are reported by board-size and not examined further

// Every rule, or (atLoadOnly) just those checked at load: the others are
// skipped rather than checked and dropped, as the game checks every level of
// its playlists while it starts. The violations come in the same order either way.
std::vector<Violation> checkRules(std::string_view letters, const std::vector<Word>& words,
                                  const BoardLimits& limits, const WordCheck& wordCheck, bool atLoadOnly) {
    std::vector<Violation> out;
    auto fail = [&](const char* rule, std::string detail) { out.push_back({rule, std::move(detail)}); };

    const int n = static_cast<int>(letters.size());
    if (n < limits.minLetters || n > limits.maxLetters || !isUpperWord(letters))
        fail("letters", "the wheel \"" + std::string(letters) + "\" is not " +
                            std::to_string(limits.minLetters) + " to " + std::to_string(limits.maxLetters) +
                            " letters A-Z");
    // Without words there is no first letter, and the flood fill at the end would start from cell
    // -1.
    if (words.empty()) {
        fail("word-format", "the level has no words");
        return out;
    }
    const auto wheel = counts(letters);
    bool anyFull = false;
    std::vector<std::pair<std::string_view, int>> seen;  // a level has a handful of words
    seen.reserve(words.size());
    for (const Word& w : words) {
        const std::string& t = w.Text();
        if (t.size() < 3 || !isUpperWord(t) || w.Length() > n)
            fail("word-format", "\"" + t + "\" is not a word of 3 to " + std::to_string(n) + " letters A-Z");
        auto s = std::find_if(seen.begin(), seen.end(), [&](const auto& e) { return e.first == t; });
        if (s == seen.end()) s = seen.insert(seen.end(), {t, 0});
        // Reported when the count reaches exactly 2, so a word placed three times still gives one
        // violation.
        if (++s->second == 2) fail("unique-words", "\"" + t + "\" is on the board more than once");
        const auto need = counts(t);
        for (size_t i = 0; i < 26; ++i)
            if (need[i] > wheel[i]) {
                // Only the first letter in short supply is named. With the wheel "TEAR", the word
                // "TREE" needs two E's against one, and the message names E.
                fail("spellable", "\"" + t + "\" needs more " + std::string(1, char('A' + i)) +
                                      " than the wheel \"" + std::string(letters) + "\" has");
                break;
            }
        // The length is compared too, because counts leaves out characters outside A-Z and equal
        // counts alone would not prove an anagram of the wheel.
        if (w.Length() == n && need == wheel) anyFull = true;
        if (wordCheck && !atLoadOnly)
            for (Violation& v : wordCheck(t)) out.push_back(std::move(v));
    }
    if (!anyFull && !atLoadOnly) fail("longest-word", "no word uses all the letters of \"" + std::string(letters) + "\"");

    // The end position is the word's last cell, hence the + 1: a five-letter word across from
    // column 0 ends at column 4 and makes 5 columns.
    int rows = 0, cols = 0, minRow = kMaxGrid, minCol = kMaxGrid;
    for (const Word& w : words) {
        rows = std::max(rows, w.EndPos().first + 1);
        cols = std::max(cols, w.EndPos().second + 1);
        minRow = std::min(minRow, w.StartPos().first);
        minCol = std::min(minCol, w.StartPos().second);
    }
    if (cols > limits.maxColumns || rows > limits.maxRows)
        fail("board-size", "the board is " + std::to_string(cols) + " columns by " + std::to_string(rows) +
                               " rows (at most " + std::to_string(limits.maxColumns) + " by " +
                               std::to_string(limits.maxRows) + ")");
    // Leaves before the grid is allocated, which keeps it to 64 * 64 = 4096 cells at most.
    if (rows > kMaxGrid || cols > kMaxGrid) return out;
    if ((minRow != 0 || minCol != 0) && !atLoadOnly)
        fail("board-origin", "the board's first letter row is " + std::to_string(minRow) +
                                 " and first letter column " + std::to_string(minCol) + " (both must be 0)");

    // The grid as the board builds it: first word to cover a cell sets its letter.
    std::vector<char> grid(static_cast<size_t>(rows * cols), 0);
    // Cells lie row after row: with 10 columns, row 2, column 3 is index 23.
    auto at = [&](int r, int c) -> char& { return grid[static_cast<size_t>(r * cols + c)]; };
    for (const Word& w : words) {
        const int dr = w.Direction() == Word::VERTICAL, dc = 1 - dr;
        for (int k = 0; k < w.Length(); ++k) {
            const int r = w.StartPos().first + dr * k, c = w.StartPos().second + dc * k;
            const char letter = w.Text()[static_cast<size_t>(k)];
            char& g = at(r, c);
            // 0 marks a cell no word has covered yet. On a conflict the first letter stays, so
            // later words are compared with it too.
            if (g == 0)
                g = letter;
            else if (g != letter)
                fail("crossing", "\"" + w.Text() + "\" puts " + std::string(1, letter) + " at " + cell(r, c) +
                                     " where another word has " + std::string(1, g));
        }
    }
    // At load the grid serves the crossing rule alone; the rules below are not checked then.
    if (atLoadOnly) return out;

    // Strict crossword: maximal runs against the words, both ways round.
    for (int dir = 0; dir < 2; ++dir) {
        // The cast needs the across direction to have the value 0 and VERTICAL the value 1, since
        // dir 0 scans along the rows below.
        const auto d = static_cast<Word::DIRECTION>(dir);
        std::map<std::pair<int, int>, std::string> runs; // start → text
        const int outer = dir == 0 ? rows : cols, inner = dir == 0 ? cols : rows;
        for (int a = 0; a < outer; ++a) {
            int b = 0;
            while (b < inner) {
                auto get = [&](int i) { return dir == 0 ? at(a, i) : at(i, a); };
                if (!get(b)) {
                    ++b;
                    continue;
                }
                const int start = b;
                std::string text;
                while (b < inner && get(b)) text += get(b++);
                // A single letter is no run: it normally belongs to a word going the other way.
                // The key is (row, column) in both directions, to match StartPos.
                if (text.size() >= 2) runs[dir == 0 ? std::make_pair(a, start) : std::make_pair(start, a)] = text;
            }
        }
        std::map<std::pair<int, int>, const Word*> wordsHere;
        for (const Word& w : words)
            if (w.Direction() == d) wordsHere.emplace(w.StartPos(), &w);
        for (const auto& [start, text] : runs) {
            const auto it = wordsHere.find(start);
            if (it == wordsHere.end() || it->second->Text() != text)
                fail("strict-crossword", "the letters \"" + text + "\" " + dirName(d) + " from " +
                                             cell(start.first, start.second) + " are not a word of the level");
        }
        // The reverse pass finds words hidden inside a longer run. With "CART" from column 0 and
        // "ART" from column 1, the run "CART" matches its word above, but no run starts where
        // "ART" does.
        for (const Word& w : words) {
            if (w.Direction() != d) continue;
            const auto it = runs.find(w.StartPos());
            if (it == runs.end() || it->second != w.Text())
                fail("strict-crossword", "\"" + w.Text() + "\" " + dirName(d) + " from " +
                                             cell(w.StartPos().first, w.StartPos().second) +
                                             " is not a whole run of letters on the board");
        }
    }

    // Connected: one flood fill reaches every letter.
    int total = 0, firstCell = -1;
    for (int i = 0; i < rows * cols; ++i)
        if (grid[static_cast<size_t>(i)]) {
            ++total;
            if (firstCell < 0) firstCell = i;
        }
    std::vector<char> seenCell(grid.size(), 0);
    std::vector<int> stack{firstCell};
    seenCell[static_cast<size_t>(firstCell)] = 1;
    int reached = 0;
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        ++reached;
        const int r = i / cols, c = i % cols;
        const int nb[4][2] = {{r - 1, c}, {r + 1, c}, {r, c - 1}, {r, c + 1}};
        for (const auto& p : nb) {
            // The bounds are tested on row and column, not on the index, where the cell left of
            // column 0 would be the end of the row before.
            if (p[0] < 0 || p[1] < 0 || p[0] >= rows || p[1] >= cols) continue;
            const int j = p[0] * cols + p[1];
            if (grid[static_cast<size_t>(j)] && !seenCell[static_cast<size_t>(j)]) {
                // Marked when pushed rather than when popped, so a cell enters the stack once and
                // reached counts it once.
                seenCell[static_cast<size_t>(j)] = 1;
                stack.push_back(j);
            }
        }
    }
    if (reached != total)
        fail("connected", "only " + std::to_string(reached) + " of the board's " + std::to_string(total) +
                              " letters are connected to the first");
    return out;
}

} // namespace

std::vector<Violation> Check(std::string_view letters, const std::vector<Word>& words,
                             const BoardLimits& limits, const WordCheck& wordCheck) {
    return checkRules(letters, words, limits, wordCheck, false);
}

std::vector<Violation> CheckPlayable(std::string_view letters, const std::vector<Word>& words,
                                     const BoardLimits& limits) {
    return checkRules(letters, words, limits, {}, true);
}

// The list must stay in step with the atLoadOnly tests in checkRules: a rule moved to or from
// loading has to change in both places.
bool CheckedAtLoad(std::string_view rule) {
    static constexpr std::string_view kAtLoad[] = {"letters", "word-format", "unique-words",
                                                   "spellable", "board-size", "crossing"};
    return std::find(std::begin(kAtLoad), std::end(kAtLoad), rule) != std::end(kAtLoad);
}

bool IsGiftKey(std::string_view key) {
    return key == "gold" || key == "random_tip" || key == "target_tip" || key == "multi_tip";
}

// The test for empty comes first because s[0] is read at the end. The leading dot rules out ".."
// as well as hidden files.
bool IsBareFileName(std::string_view s) {
    return !s.empty() && s.find('/') == std::string_view::npos && s.find('\\') == std::string_view::npos &&
           s.find('\0') == std::string_view::npos && s[0] != '.';
}

std::vector<Violation> CheckRegion(const Region& region) {
    std::vector<Violation> out;
    // An unknown key and an amount below 1 share one violation, so a gift wrong in both ways is
    // reported once.
    auto gift = [&](const Gift& g, const char* what) {
        if (!IsGiftKey(g.key) || g.val < 1)
            out.push_back({"gift", std::string(what) + " \"" + g.key + "\" " + std::to_string(g.val) +
                                       " is not a positive amount of gold or a tip"});
    };
    gift(region.gift, "the gift");
    for (const Gift& g : region.dailyRewards) gift(g, "the daily reward");
    // No background at all is the plain look; a path is never opened.
    if (!region.background.empty() && !IsBareFileName(region.background))
        out.push_back({"background", "\"" + region.background + "\" is not a file name in backgrounds/"});
    return out;
}

} // namespace LevelRules

