#pragma once
// Which words a casual player knows, for the board.
//
// SCOWL sorts words by size (10: everyday ... 95: very obscure) but lists
// inflected forms mechanically with their base word: size 35 has acrider,
// coyest and boated, size 20 has flawing. So a board word must be familiar:
//
//   a base form listed at SCOWL size 20 or below, or
//   any word, base or inflected, among the 20,000 most frequent words of a
//   word-frequency list.
//
// A word is an inflected form when taking off a comparative, superlative,
// -ing, -ed or plural ending (with the usual spelling changes: nicer,
// hotter, happier, dying, baked, stopped, tried, boxes, flies) leaves
// another word of any SCOWL size. The frequency list is zxcvbn's (Debian python3-zxcvbn):
// the most frequent words of English Wikipedia and of American TV and film
// scripts, plus the lists of names and common passwords that its build moved
// some of those words into. A mass noun's plural (sands, advices) is in none
// of them, while the plurals people say (hairs, cats) are.

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace levelgen {

// The SCOWL word lists (english-words.N, american-words.N) up to a size
// (Familiarity wants them all, Familiarity::kAllTiers):
// every lower-case a-z word of two or more letters with the smallest size
// that lists it.
struct ScowlWords {
    std::unordered_map<std::string, int> tier;
    size_t entries = 0; // lines read

    // Throws std::runtime_error when the folder is missing.
    static ScowlWords Load(const std::filesystem::path& dir, int maxTier);
    int Tier(std::string_view word) const; // 0 when not listed
};

class FrequencyList {
public:
    // zxcvbn's frequency_lists.py: "name": "word,word,...".split(",") for
    // each list; a word's rank is its best position in any list, from 1.
    // Throws std::runtime_error when the file cannot be read or holds no list.
    static FrequencyList LoadZxcvbn(const std::filesystem::path& file);
    static FrequencyList FromText(std::string_view zxcvbnText);

    int Rank(std::string_view word) const; // 0 when not ranked
    size_t size() const { return _rank.size(); }

private:
    std::unordered_map<std::string, int> _rank;
};

class Familiarity {
public:
    static constexpr int kBaseTier = 20;    // base forms up to this SCOWL size are familiar
    static constexpr int kMaxRank = 20000;  // any form up to this frequency rank is
    static constexpr int kAllTiers = 95;    // the SCOWL sizes that base forms are looked up in

    Familiarity(const ScowlWords& scowl, const FrequencyList& frequency) : _scowl(scowl), _frequency(frequency) {}

    // The SCOWL word that `word` inflects, or "" for a base form.
    std::string BaseOf(std::string_view word) const;
    bool Familiar(std::string_view word) const;
    // Why a word is not familiar, for the validator ("" when it is).
    std::string Why(std::string_view word) const;

private:
    const ScowlWords& _scowl;
    const FrequencyList& _frequency;
};

} // namespace levelgen
