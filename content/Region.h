#pragma once
// A group of consecutive campaign levels with its look and its gifts.

#include <string>
#include <vector>

#include "content/Gift.h"
#include "content/Level.h"

struct Region {
    std::string name;
    std::string background; // file name in the content folder "backgrounds/"
    std::string colorTheme; // six hexadecimal digits, no "#"
    std::string mode;       // "dark" selects the dark look
    int firstLevel = 0;     // playlist position of the first level, set on extraction
    std::vector<Level> levels;
    Gift gift;              // the reward for completing the region
    std::vector<Gift> dailyRewards = DefaultDailyRewards();

    bool IsDark() const { return mode == "dark"; }
};
