#pragma once
// Reads the "words" of a level: a JSON object whose property names are the
// words and whose values are [row, column, direction] (0 = across, 1 = down).
// A missing or null number counts as 0. Writing is not supported.

#include <vector>

#include <nlohmann/json.hpp>

#include "content/Word.h"

class WordsConverter {
public:
    // Throws std::invalid_argument with the reason when the value is not such
    // an object (the playlist reader adds where it was).
    static std::vector<Word> ReadJson(const nlohmann::ordered_json& value);
    // Always throws Pellix::NotImplementedError.
    static void WriteJson(nlohmann::ordered_json& out, const std::vector<Word>& words);
};
