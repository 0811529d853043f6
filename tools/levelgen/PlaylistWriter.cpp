/*
 * Builds the text of a playlist and of a word list in memory; nothing here touches the disk. The
 * JSON library dumps each region's head and each level as a single line, and the code joins these
 * pieces by hand, which is what puts one level on a line. The ordered JSON type keeps keys in the
 * order they are set.
 */
#include "tools/levelgen/PlaylistWriter.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace levelgen {

using ojson = nlohmann::ordered_json;

std::string WritePlaylist(const std::vector<Region>& regions) {
    std::string out = "[\n";
    for (size_t r = 0; r < regions.size(); ++r) {
        const Region& region = regions[r];
        ojson head;
        head["name"] = region.name;
        head["background"] = region.background;
        head["colorTheme"] = region.colorTheme;
        head["mode"] = region.mode;
        if (!(region.gift == Gift{})) head["gift"] = {{"key", region.gift.key}, {"val", region.gift.val}};
        const auto defaults = DefaultDailyRewards();
        // Only the entries past the default table's length are written: with 7 defaults and 9
        // rewards, those at indexes 7 and 8.
        if (region.dailyRewards.size() > defaults.size()) {
            ojson extra = ojson::array();
            for (size_t i = defaults.size(); i < region.dailyRewards.size(); ++i)
                extra.push_back({{"key", region.dailyRewards[i].key}, {"val", region.dailyRewards[i].val}});
            head["dailyRewards"] = extra;
        }
        // The head has at least its name, so the comma put before "levels" is valid JSON.
        std::string h = head.dump();
        h.pop_back(); // the closing brace: the levels follow
        out += h + ",\"levels\":[\n";
        for (size_t i = 0; i < region.levels.size(); ++i) {
            const Level& level = region.levels[i];
            ojson words = ojson::object();
            for (const Word& w : level.words)
                words[w.Text()] = {w.StartPos().first, w.StartPos().second, static_cast<int>(w.Direction())};
            ojson l;
            l["letters"] = level.letters;
            l["words"] = words;
            l["version"] = level.version;
            out += l.dump() + (i + 1 < region.levels.size() ? ",\n" : "\n");
        }
        out += std::string("]}") + (r + 1 < regions.size() ? ",\n" : "\n");
    }
    return out + "]\n";
}

std::string WriteWordList(std::vector<std::string> words) {
    std::sort(words.begin(), words.end());
    // std::unique drops only neighbouring duplicates, so the sort has to come first.
    words.erase(std::unique(words.begin(), words.end()), words.end());
    std::string out;
    for (const auto& w : words) out += w + "\n";
    return out;
}

} // namespace levelgen
