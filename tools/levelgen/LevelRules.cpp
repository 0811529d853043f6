/*
 * Adapts the game's level rules to the generator by handing them a per-word check built from
 * whichever word lists the caller set, and measures a finished board from its words' positions
 * alone. The two functions share no state.
 */
#include "tools/levelgen/LevelRules.h"

#include <algorithm>
#include <map>

namespace levelgen {

std::vector<Violation> CheckLevel(std::string_view letters, const std::vector<Word>& words,
                                  const BoardLimits& limits, const WordChecks& checks) {
    LevelRules::WordCheck lists;
    // The lambda keeps a reference to checks, so it must not outlive this call.
    if (checks.corpus || checks.blocklist || checks.noBoard)
        lists = [&checks](const std::string& t) {
            std::vector<Violation> out;
            std::string lw = t;
            // The lists hold lower-case words, so a lowered copy is looked up while messages quote
            // the word as placed.
            for (char& c : lw)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (checks.corpus && !checks.corpus->count(lw))
                out.push_back({"in-corpus", "\"" + t + "\" is not a word of corpus.txt"});
            if ((checks.blocklist && checks.blocklist->Blocks(lw)) || (checks.noBoard && checks.noBoard->Blocks(lw)))
                out.push_back({"blocklist", "\"" + t + "\" may not be on a board"});
            return out;
        };
    return LevelRules::Check(letters, words, limits, lists);
}

BoardShape MeasureBoard(const std::vector<Word>& words) {
    BoardShape s;
    std::map<std::pair<int, int>, int> cover;
    for (const Word& w : words) {
        s.rows = std::max(s.rows, w.EndPos().first + 1);
        s.columns = std::max(s.columns, w.EndPos().second + 1);
        const int dr = w.Direction() == Word::VERTICAL, dc = 1 - dr;
        // Counts words per cell: two three-letter words sharing one cell give 5 letter cells and 1
        // crossing.
        for (int k = 0; k < w.Length(); ++k) ++cover[{w.StartPos().first + dr * k, w.StartPos().second + dc * k}];
    }
    s.letterCells = static_cast<int>(cover.size());
    for (const auto& [p, n] : cover)
        if (n > 1) ++s.crossings;
    return s;
}

} // namespace levelgen
