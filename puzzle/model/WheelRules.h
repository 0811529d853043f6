#pragma once
// WheelRules — what the letter wheel decides, without a scene: which slots
// spell a word, what dragging onto a letter does to the selection, which
// released words are evaluated, and the combo of found words in a row.
// InterfaceMgr applies them to the wheel's letters; the auto player and the
// tests spell words through SlotsFor, as a player would pick the letters.
//
//   WheelRules::SlotsFor({"T", "A", "C"}, "CAT");  // {2, 1, 0}

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "puzzle/model/BoardModel.h"

class WheelRules {
public:
    // What a drag onto a letter does.
    enum class Enter { SELECT, DESELECT_LAST, NOTHING };

    // The first slot, in the given order, showing `letter` (either case) and
    // not yet used.
    static std::optional<size_t> FirstFree(const std::vector<std::string>& letters, const std::vector<bool>& used,
                                           char letter);
    // The slots that spell `word`, each slot at most once, each letter from
    // the first free slot that shows it; empty when the wheel cannot spell it.
    static std::vector<size_t> SlotsFor(const std::vector<std::string>& letters, std::string_view word);
    // A letter not selected yet is added; going back onto the letter before
    // the last takes the last one off; anything else changes nothing.
    // `position`: where the letter is in the selection, if it is there.
    static Enter OnEnter(size_t selected, std::optional<size_t> position);
    // Released words are evaluated from three letters on; while a word is
    // forced (the tutorial), only that word.
    static bool Evaluates(const std::string& word, const std::optional<std::string>& forceWord);
    // New board words in a row raise the combo, a wrong word ends it.
    static int NextCombo(int combo, GuessResult result);
};
