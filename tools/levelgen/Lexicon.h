#pragma once
// The words the generator works with, read from the SCOWL word lists.
//
// Only lower-case a-z words of 3 to 7 letters (the wheel's sizes) are taken:
// proper nouns (capitalised), possessives and contractions (apostrophes)
// stay out. Blocked words are dropped entirely. The rest splits in two:
//   common: SCOWL sizes 10, 20 and 35 that the standard American dictionary
//           (wamerican) also lists, that are familiar (Familiarity.h) and
//           not on the no-board list: the words a board may ask for
//           ("corpus.txt");
//   bonus:  every other word of those sizes, and sizes 40 to 70 that the
//           large American dictionary (wamerican-large) lists: accepted as
//           bonus words only ("corpus_bonus.txt").

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/levelgen/Blocklist.h"
#include "tools/levelgen/Familiarity.h"

namespace levelgen {

struct LexiconWord {
    std::string text; // lower case
    int tier = 0;     // SCOWL size: 10 (everyday) .. 35 (common)
};

struct LexiconOptions {
    std::filesystem::path scowlDir = "/usr/share/dict/scowl";
    std::filesystem::path dictionary = "/usr/share/dict/american-english";
    std::filesystem::path largeDictionary = "/usr/share/dict/american-english-large";
    std::filesystem::path frequencyList = "/usr/lib/python3/dist-packages/zxcvbn/frequency_lists.py";
    int commonMaxTier = 35;
    int bonusMaxTier = 70;
};

struct LexiconStats {
    size_t scowlEntries = 0, shapeOk = 0, blocked = 0, noBoard = 0, unfamiliar = 0,
           notInDictionary = 0; // of the common sizes: kept as bonus words; of the others: dropped
};

class Lexicon {
public:
    // Throws std::runtime_error when a word list cannot be read.
    static Lexicon FromScowl(const LexiconOptions& options, const Blocklist& blocklist,
                             const Blocklist& noBoard, LexiconStats* stats = nullptr);
    // From ready lists (tests): common words with their tiers, bonus words.
    static Lexicon FromLists(std::vector<LexiconWord> common, std::vector<std::string> bonus);

    const std::vector<LexiconWord>& Common() const { return _common; } // sorted by text
    const std::vector<std::string>& Bonus() const { return _bonus; }   // sorted

    // Indexes into Common() of the words whose letters are a sub-multiset of
    // `letters` (lower case), longest first, then by text.
    std::vector<int> SubWords(std::string_view letters) const;

    static std::string Signature(std::string_view word); // the letters, sorted
    // The sorted letters (a-z) packed five bits each: one number per letter multiset.
    static uint64_t SignatureCode(std::string_view word);
    static bool IsWordShape(std::string_view word);      // ^[a-z]{3,7}$

private:
    void _index();

    std::vector<LexiconWord> _common;
    std::vector<std::string> _bonus;
    std::unordered_map<uint64_t, std::vector<int>> _bySignature;
};

} // namespace levelgen
