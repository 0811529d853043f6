#pragma once
// A reward: an amount of one of the player's funds ("gold", "random_tip",
// "target_tip", "multi_tip"; the account key is "funds." + key).

#include <string>
#include <vector>

struct Gift {
    std::string key = "gold";
    int val = 30;

    bool operator==(const Gift&) const = default;
};

// The six prizes of a region's daily reward table, in order. A playlist's own
// entries come after these.
inline std::vector<Gift> DefaultDailyRewards() {
    return {{"gold", 50},  {"random_tip", 1}, {"gold", 100},
            {"target_tip", 1}, {"gold", 150}, {"multi_tip", 1}};
}
