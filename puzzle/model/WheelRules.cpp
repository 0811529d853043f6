/*
 * Stateless letter-wheel rules: spelling takes free slots one letter at a time, and the drag,
 * release and combo rules answer from their arguments alone.
 */
#include "puzzle/model/WheelRules.h"

#include <cctype>

namespace {
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }
} // namespace

std::optional<size_t> WheelRules::FirstFree(const std::vector<std::string>& letters, const std::vector<bool>& used,
                                            char letter) {
    for (size_t i = 0; i < letters.size(); ++i)
        if (!(i < used.size() && used[i]) && letters[i].size() == 1 && upper(letters[i][0]) == upper(letter)) return i;
    return std::nullopt;
}

std::vector<size_t> WheelRules::SlotsFor(const std::vector<std::string>& letters, std::string_view word) {
    std::vector<size_t> out;
    std::vector<bool> used(letters.size(), false);
    for (char c : word) {
        std::optional<size_t> i = FirstFree(letters, used, c);
        if (!i) return {};
        // Marking the slot sends a repeated letter on to the next one: with A, B, A the word "AA"
        // gives {0, 2}, and "AAA" gives an empty list.
        used[*i] = true;
        out.push_back(*i);
    }
    return out;
}

WheelRules::Enter WheelRules::OnEnter(size_t selected, std::optional<size_t> position) {
    if (!position) return Enter::SELECT;
    // The size test keeps the unsigned subtraction from wrapping. With three letters selected,
    // position 1 drops the last one and position 2 changes nothing.
    if (selected >= 2 && *position == selected - 2) return Enter::DESELECT_LAST;
    return Enter::NOTHING;
}

bool WheelRules::Evaluates(const std::string& word, const std::optional<std::string>& forceWord) {
    return forceWord ? word == *forceWord : word.size() >= 3;
}

int WheelRules::NextCombo(int combo, GuessResult result) {
    if (result == GuessResult::INCORRECT) return 0;
    if (result == GuessResult::CORRECT_PUZZLE) return combo + 1;
    return combo;
}
