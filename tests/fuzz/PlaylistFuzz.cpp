// The playlist reader: any text either loads as levels the game can play or
// is refused with a ContentFileError; nothing else escapes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "content/ContentError.h"
#include "content/LevelMgr.h"
#include "content/LevelRules.h"
#include "core/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (Pellix::Log::setHook([](Pellix::Log::Level, std::string_view) {}), true);
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    LevelMgr mgr;
    try {
        mgr.LoadPlaylistText("Campaign", "fuzz.playlist.json", text, false, std::nullopt);
    } catch (const ContentFileError&) {
        return 0;
    }
    // What loaded plays: every level keeps the rules checked at load, and
    // its board fits the limits the board is built for.
    const LevelRules::BoardLimits limits;
    for (int id = 0; id <= mgr.LastLevel("Campaign"); ++id) {
        const Level& level = mgr.GetLevel("Campaign", id);
        std::string letters = level.letters;
        for (char& c : letters)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (!LevelRules::CheckPlayable(letters, level.words).empty()) std::abort();
        for (const Word& w : level.words)
            if (w.EndPos().first >= limits.maxRows || w.EndPos().second >= limits.maxColumns) std::abort();
        if (!level.region || !LevelRules::CheckRegion(*level.region).empty()) std::abort();
    }
    return 0;
}
