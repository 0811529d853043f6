#pragma once
// Checks the packaged content against every rule: the two playlists as the
// game reads them (each level's rules, the campaign's curve, regions, looks
// and gifts, the daily playlist's size and difficulty, letter sets never
// repeated) and the two word lists (shape, order, no overlap, no blocked
// word), that every word of SCOWL's common sizes is guessable (recall) and
// that every board word is familiar (Familiarity.h). Each failure names the
// file or level and the rule.

#include <filesystem>
#include <string>
#include <vector>

#include "tools/levelgen/Lexicon.h"

namespace levelgen {

struct ValidateOptions {
    std::filesystem::path assetsDir;
    std::filesystem::path blocklist; // blocked words: in no file, on no board
    std::filesystem::path noBoard;   // words that are never asked for on a board
    LexiconOptions words;            // SCOWL and the frequency list, as the generator reads them
    int minCampaignLevels = 1500;
    int minCampaignRegions = 100;
    int minRegionLevels = 10, maxRegionLevels = 20;
    int dailyLevels = 367;
    int minBackgrounds = 12;
};

struct ValidationResult {
    std::vector<std::string> failures; // "Campaign level 12 (region \"Coral Bay\"): strict-crossword: ..."
    std::string summary;
    bool ok() const { return failures.empty(); }
};

ValidationResult Validate(const ValidateOptions& options);

} // namespace levelgen
