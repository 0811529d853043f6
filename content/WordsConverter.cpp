/*
 * Turns the JSON object into Word values in document order, which ordered_json keeps. Each entry
 * goes through number three times, for row, column and direction. The first bad entry throws, so a
 * caller gets the whole list or nothing.
 */
#include "content/WordsConverter.h"

#include <stdexcept>
#include <string>

#include "core/Errors.h"

namespace {

int number(const nlohmann::ordered_json& arr, size_t i, const std::string& word, const char* what) {
    // A short array is accepted: [2] reads as row 2, column 0, across.
    if (i >= arr.size() || arr[i].is_null()) return 0;
    const auto& v = arr[i];
    if (v.is_number_integer()) {
        // An unsigned value beyond the long long range turns negative here and fails the range
        // check.
        const auto n = v.get<long long>();
        if (n >= 0 && n <= 1000000) return static_cast<int>(n);
    } else if (v.is_number_float()) {
        const double d = v.get<double>();
        // The range is tested first because casting a double that does not fit an int is
        // undefined; 3.0 passes as 3, while 2.5 is refused.
        if (d >= 0 && d <= 1000000 && d == static_cast<double>(static_cast<int>(d)))
            return static_cast<int>(d);
    }
    throw std::invalid_argument("word \"" + word + "\": the " + what +
                                " is not a non-negative integer");
}

} // namespace

std::vector<Word> WordsConverter::ReadJson(const nlohmann::ordered_json& value) {
    std::vector<Word> words;
    if (value.is_null()) return words;
    if (!value.is_object())
        throw std::invalid_argument("\"words\" is not an object of word: [row, column, direction]");
    words.reserve(value.size());
    for (const auto& [text, place] : value.items()) {
        if (text.empty()) throw std::invalid_argument("a word has no letters");
        if (!place.is_array())
            throw std::invalid_argument("word \"" + text + "\": the position is not an array");
        const int row = number(place, 0, text, "row");
        const int col = number(place, 1, text, "column");
        const int dir = number(place, 2, text, "direction");
        // number has already refused negative values, so one bound is enough.
        if (dir > 1)
            throw std::invalid_argument("word \"" + text +
                                        "\": the direction is neither 0 (across) nor 1 (down)");
        words.emplace_back(text, Word::Position{row, col},
                           dir == 1 ? Word::VERTICAL : Word::HORIZONTAL);
    }
    return words;
}

void WordsConverter::WriteJson(nlohmann::ordered_json&, const std::vector<Word>&) {
    throw Pellix::NotImplementedError();
}
