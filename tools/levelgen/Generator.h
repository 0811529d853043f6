#pragma once
// Makes the campaign and daily playlists.
//
// The campaign follows a difficulty curve of stages (letters on the wheel and
// words on the board rise level by level), in regions that grow from 10 to 20
// levels, each with a name, background, look and colour from the themes and a
// gift that rotates through gold and the three hint kinds. The daily playlist
// has one medium puzzle per day of the year (positions 0 to 366) in one region
// per month. No wheel letter set is used twice across both playlists.
//
// Everything depends only on the seed (and the word lists and themes).

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/Region.h"
#include "tools/levelgen/Lexicon.h"
#include "tools/levelgen/Themes.h"

namespace levelgen {

// Levels from `firstLevel` until the next stage's first level.
struct Stage {
    int firstLevel = 0;
    int letters = 3;
    int minWords = 2, maxWords = 3;
    int targetFrom = 2, targetTo = 3; // wanted words, rising through the stage
    int boardTier = 20;               // most familiar SCOWL sizes allowed on the board
    int seedTier = 20;                // ... and for the word that uses every letter
};

std::vector<Stage> DefaultCampaignStages();
// The word-count bounds a level with `letters` letters must keep (the
// validator's curve check): the stage bounds of both playlists together.
struct WordBounds {
    int min, max;
};
WordBounds WordCountBounds(int letters);

struct GeneratorOptions {
    uint64_t seed = 1;
    int attempts = 96;          // layouts tried per letter set
    int jobs = 1;               // worker threads for the layouts
    int campaignRegions = 100;  // sizes min(20, 10 + region / 6)
    int dailyLevels = 367;
    std::vector<Stage> stages = DefaultCampaignStages();
    // Words whose letter sets come first, in this order, wherever their
    // length is due: the campaign opens with W O N, the set a new player
    // has always met first.
    std::vector<std::string> firstWords = {"won"};
    // Called now and then with the playlist's name, levels done and total.
    std::function<void(const std::string&, int, int)> progress;
};

struct Playlists {
    std::vector<Region> campaign;
    std::vector<Region> daily;
};

class GenerationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

Playlists Generate(const Lexicon& lexicon, const Themes& themes, const GeneratorOptions& options);

int CampaignRegionSize(int region);
Gift CampaignGift(int region);

} // namespace levelgen
