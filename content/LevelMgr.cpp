/*
 * Turns playlist JSON into regions and levels, then keeps one flat list of level pointers per
 * playlist key, which the lookups index by position. Text passes through a Reader, either whole or
 * as runs of regions cut out beforehand, and extraction stores the result in the playlist map. The
 * stored pointers aim into each region's own levels vector, so a region must stay alive and its
 * vector must not be resized once extracted. Completing the load opens the gate for buffered
 * actions and the title screen. Screen calls go to the installed screens, or straight to the event
 * buses when there are none.
 */
#include "content/LevelMgr.h"

#include <algorithm>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "content/ContentError.h"
#include "content/LevelRules.h"
#include "content/WordsConverter.h"
#include "core/Errors.h"

using json = nlohmann::ordered_json;

namespace {

// A property name as the reader compares it: field names match regardless of case.
std::string folded(std::string_view name) {
    // Only ASCII capitals change, so "dailyRewards" becomes "dailyrewards". The names compared
    // with the result must therefore be written in lower case.
    std::string out(name);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Where in the file a value sits, for the error message.
struct Where {
    // A value of -1 means the place is not known yet, and text() leaves it out.
    int region = -1;
    std::string regionName;
    int level = -1;
    int position = -1;

    // Indices count from 0. Region 2 named "Coast", level 1, position 14 gives: region 2 "Coast",
    // level 1 (playlist position 14). With no region set the text is empty and fail() shows the
    // bare reason.
    std::string text() const {
        std::string s;
        if (region >= 0) {
            s = "region " + std::to_string(region);
            if (!regionName.empty()) s += " \"" + regionName + "\"";
        }
        if (level >= 0)
            s += ", level " + std::to_string(level) + " (playlist position " +
                 std::to_string(position) + ")";
        return s;
    }
};

// Reads one file or one run of regions. The current place and the count of levels read so far
// carry over between calls, so regions must be read in file order and a Reader must not be reused
// for another text.
class Reader {
public:
    explicit Reader(std::string_view file) : _file(file) {}

    [[noreturn]] void fail(const std::string& reason) const {
        const std::string where = _where.text();
        throw ContentFileError(_file, where.empty() ? reason : where + ": " + reason);
    }

    std::string str(const json& v, std::string_view field) const {
        if (!v.is_string()) fail("\"" + std::string(field) + "\" is not a string");
        return v.get<std::string>();
    }

    int integer(const json& v, std::string_view field) const {
        if (v.is_number_integer()) {
            const auto n = v.get<long long>();
            if (n >= INT32_MIN && n <= INT32_MAX) return static_cast<int>(n);
        } else if (v.is_number_float()) {
            // A whole number written as a float is accepted: 3.0 reads as 3, while 3.5 fails.
            const double d = v.get<double>();
            // The range test has to come before the cast to long long, because converting a double
            // that does not fit is undefined behaviour.
            if (d >= INT32_MIN && d <= INT32_MAX && d == static_cast<double>(static_cast<long long>(d)))
                return static_cast<int>(d);
        }
        fail("\"" + std::string(field) + "\" is not an integer");
    }

    // Fills `gift` from an object; absent fields keep their values.
    void gift(const json& v, Gift& gift, std::string_view field) const {
        if (!v.is_object()) fail("\"" + std::string(field) + "\" is not an object");
        // Names that differ only in case, such as "val" and "Val", are both read, and the later
        // one in the file wins.
        for (const auto& [key, value] : v.items()) {
            if (value.is_null()) continue;
            const std::string k = folded(key);
            if (k == "key")
                gift.key = str(value, "key");
            else if (k == "val")
                gift.val = integer(value, "val");
        }
    }

    void level(const json& v, Level& level) const {
        if (!v.is_object()) fail("the level is not an object");
        for (const auto& [key, value] : v.items()) {
            // A null counts as an absent property, so the default from Level stays.
            if (value.is_null()) continue;
            const std::string k = folded(key);
            if (k == "letters") {
                level.letters = str(value, "letters");
            } else if (k == "version") {
                level.version = integer(value, "version");
            } else if (k == "words") {
                // The converter's exception knows nothing of the place in the file. Passing its
                // text through fail() adds the region and level and turns it into a
                // ContentFileError.
                try {
                    level.words = WordsConverter::ReadJson(value);
                } catch (const std::invalid_argument& e) {
                    fail(e.what());
                }
            }
        }
    }

    void region(const json& v, Region& region) {
        if (!v.is_object()) fail("the region is not an object");
        // The name first, so that errors further down can say which region.
        for (const auto& [key, value] : v.items())
            if (folded(key) == "name" && value.is_string()) _where.regionName = value.get<std::string>();
        // The second pass does the real reading. A name that is not a string was skipped by the
        // first pass and is refused here.
        for (const auto& [key, value] : v.items()) {
            if (value.is_null()) continue; // keeps the default
            const std::string k = folded(key);
            if (k == "name") {
                region.name = str(value, "name");
            } else if (k == "background") {
                region.background = str(value, "background");
            } else if (k == "colortheme") {
                region.colorTheme = str(value, "colorTheme");
            } else if (k == "mode") {
                region.mode = str(value, "mode");
            } else if (k == "gift") {
                // Starts again from Gift's own defaults, so {"val": 50} means 50 gold whatever the
                // region held before.
                region.gift = Gift{};
                gift(value, region.gift, "gift");
            } else if (k == "dailyrewards") {
                if (!value.is_array()) fail("\"dailyRewards\" is not an array");
                // The file's entries come after the six default prizes.
                for (const auto& entry : value) {
                    Gift g;
                    // A null entry still adds a prize, the default gift of 30 gold.
                    if (!entry.is_null()) gift(entry, g, "dailyRewards");
                    region.dailyRewards.push_back(g);
                }
            } else if (k == "levels") {
                if (!value.is_array()) fail("\"levels\" is not an array");
                // Drops levels read under another spelling of the name, so the later property
                // replaces the earlier one and the indices below start at 0.
                region.levels.clear();
                region.levels.reserve(value.size());
                for (const auto& entry : value) {
                    _where.level = static_cast<int>(region.levels.size());
                    // Levels of the regions before this one plus the index inside it: after
                    // regions of 10 and 12 levels, level 3 of the third region is at position 25.
                    _where.position = _position + _where.level;
                    Level l;
                    this->level(entry, l);
                    // Checked while _where still points at this level, so the message names it.
                    playable(l);
                    region.levels.push_back(std::move(l));
                }
                // Later errors in this region concern the region as a whole and must not name its
                // last level.
                _where.level = -1;
            }
        }
        // Added only once the region's levels are read, since the positions above need the count
        // of the earlier regions alone.
        _position += static_cast<int>(region.levels.size());
        for (const LevelRules::Violation& broken : LevelRules::CheckRegion(region))
            fail(broken.rule + ": " + broken.detail);
    }

    // A level the game cannot play is refused here, with the rule it breaks.
    void playable(const Level& level) const {
        // The rules see an upper-case copy. The level itself keeps the letters as the file spells
        // them.
        std::string letters = level.letters;
        for (char& c : letters)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');  // as the wheel shows them
        const std::vector<LevelRules::Violation> broken = LevelRules::CheckPlayable(letters, level.words);
        // Only the first broken rule is reported, as fail() does not return.
        if (!broken.empty()) fail(broken.front().rule + ": " + broken.front().detail);
    }

    LevelMgr::RegionList playlist(std::string_view text) {
        json doc;
        // The whole text is parsed before any region is entered, so a syntax error carries the
        // parser's line and column but no region.
        try {
            doc = json::parse(text.begin(), text.end());
        } catch (const json::exception& e) {  // a syntax error, or a number out of range (1e400)
            // "[json.exception.parse_error.101] parse error at line 3, column 7: ..."
            std::string what = e.what();
            const auto p = what.find("] ");
            fail("not valid JSON (" + (p == std::string::npos ? what : what.substr(p + 2)) + ")");
        }
        if (!doc.is_array()) fail("the file is not a JSON array of regions");
        LevelMgr::RegionList regions;
        regions.reserve(doc.size());
        for (const auto& entry : doc) regions.push_back(readRegion(entry, static_cast<int>(regions.size())));
        return regions;
    }

    // One region's text at its place in the file (the first one's index).
    // Raises on anything wrong, without a message to show: the whole file is
    // then read again in order for that.
    LevelMgr::RegionList part(const std::vector<std::string_view>& texts, int firstIndex) {
        // Syntax errors leave here as plain JSON exceptions, and level positions count from the
        // start of this run, not of the file. Only the region index is the file's own, which is
        // why these messages are not fit to show.
        LevelMgr::RegionList regions;
        regions.reserve(texts.size());
        for (std::string_view text : texts)
            regions.push_back(readRegion(json::parse(text.begin(), text.end()), firstIndex++));
        return regions;
    }

private:
    std::shared_ptr<Region> readRegion(const json& entry, int index) {
        // Clears the previous region's name and level from the error place. _position is kept
        // outside Where so that it survives this reset.
        _where = Where{};
        _where.region = index;
        auto r = std::make_shared<Region>();
        region(entry, *r);
        return r;
    }

    std::string _file;
    Where _where;
    // Number of levels in the regions this Reader has finished.
    int _position = 0;
};

} // namespace

LevelMgr::RegionList LevelMgr::ParsePlaylistFile(std::string_view text, std::string_view fileName) {
    return Reader(fileName).playlist(text);
}

namespace {

// The four whitespace characters JSON allows between tokens.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

size_t skipSpace(std::string_view t, size_t i) {
    while (i < t.size() && isSpace(t[i])) ++i;
    // Equals t.size() when only whitespace is left, so callers must check the bound before reading
    // t[i].
    return i;
}

// The end of the object or array starting at t[i] (just past its closing
// bracket), or npos. Brackets inside strings do not count; whether the
// brackets match in kind is left to the JSON reader.
size_t endOfContainer(std::string_view t, size_t i) {
    // For {"a":"}"} the brace at index 6 lies in a string and is passed over; the one at index 8
    // brings the depth back to 0 and the result is 9. The text at i must start with an opening
    // bracket, or the depth would go below zero.
    int depth = 0;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        if (c == '"') {
            // A backslash also skips the character after it, so an escaped quote does not end the
            // string. The loop stops on the closing quote and the outer loop steps past it.
            for (++i; i < t.size() && t[i] != '"'; ++i)
                if (t[i] == '\\') ++i;
            // The string never closes. The test is >= because a backslash at the very end moves i
            // beyond the size.
            if (i >= t.size()) return std::string_view::npos;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth == 0) return i + 1;
        }
    }
    return std::string_view::npos;
}

} // namespace

std::vector<LevelMgr::PlaylistPart> LevelMgr::SplitPlaylistFile(std::string_view text, size_t parts) {
    // The regions' texts: a top-level array of objects, with nothing after it.
    std::vector<std::string_view> regions;
    size_t i = skipSpace(text, 0);
    if (i >= text.size() || text[i] != '[') return {};
    i = skipSpace(text, i + 1);
    if (i < text.size() && text[i] == ']') {
        // An empty array passes this point and ends up with no parts through the regions.empty()
        // test below.
        ++i;
    } else {
        for (;;) {
            // Also reached after a comma, so a trailing comma as in [{},] yields no parts and is
            // left for the full parse to judge.
            if (i >= text.size() || text[i] != '{') return {};
            const size_t end = endOfContainer(text, i);
            if (end == std::string_view::npos) return {};
            regions.push_back(text.substr(i, end - i));
            i = skipSpace(text, end);
            if (i < text.size() && text[i] == ',') {
                i = skipSpace(text, i + 1);
                continue;
            }
            if (i < text.size() && text[i] == ']') {
                ++i;
                break;
            }
            return {};
        }
    }
    // Ruling out an empty list here matters for the clamp below, whose upper bound must be at
    // least 1. The clamp in turn keeps the later division by parts from dividing by zero.
    if (skipSpace(text, i) != text.size() || regions.empty()) return {};

    // Runs of consecutive regions of about the same number of bytes each.
    parts = std::clamp<size_t>(parts, 1, regions.size());
    size_t total = 0;
    for (std::string_view r : regions) total += r.size();
    std::vector<PlaylistPart> out;
    size_t done = 0;
    for (size_t k = 0; k < regions.size(); ++k) {
        // A new part opens once the bytes handed out reach the next equal share. With sizes 30,
        // 30, 40 and two parts the share is 50: the second region (30 done) joins the first, the
        // third (60 done) opens part two. A large region near the end can leave fewer parts than
        // asked for, as sizes 10 and 90 give just one.
        if (out.empty() || (done >= total * out.size() / parts && out.size() < parts))
            out.push_back({static_cast<int>(k), {}});
        out.back().regions.push_back(regions[k]);
        done += regions[k].size();
    }
    return out;
}

LevelMgr::RegionList LevelMgr::ParsePlaylistPart(const PlaylistPart& part, std::string_view fileName) {
    // Each call has a Reader of its own, so parts read at the same time share no position or error
    // state.
    return Reader(fileName).part(part.regions, part.firstRegion);
}

void LevelMgr::ExtractLevels(const std::string& playlistKey, const RegionList& regionData,
                             bool allowOverlay, std::optional<std::string> overlayKey) {
    // The new list is built before the map is touched, so a refused overlay leaves the stored
    // playlist in place. The regions are shared with the caller through regionData, which
    // therefore sees the fields set here.
    Playlist list;
    list.regions = regionData;
    for (const auto& region : regionData) {
        // Levels flattened so far: regions of 10, 12 and 5 levels get 0, 10 and 22.
        region->firstLevel = static_cast<int>(list.levels.size());
        for (Level& level : region->levels) {
            level.region = region.get();
            level.overlayKey = overlayKey;
            // Points into region->levels; adding or removing levels there later would leave this
            // pointer dangling.
            list.levels.push_back(&level);
        }
    }
    const auto existing = _playlists.find(playlistKey);
    if (existing != _playlists.end()) {
        if (!allowOverlay)
            throw Pellix::InvalidOperationError(
                "Cannot extract levels into an existing playlist key unless allowOverlay is true.");
        Playlist& old = existing->second;
        // Laying 3 levels over 5 keeps the old levels at positions 3 and 4, so they keep their
        // ids. A new list at least as long as the old one replaces it entirely.
        const size_t newLength = list.levels.size();
        if (newLength < old.levels.size()) {
            const auto kept = old.levels.begin() + static_cast<std::ptrdiff_t>(newLength);
            list.levels.insert(list.levels.end(), kept, old.levels.end());
            // The kept levels still point at their regions: keep those alive.
            for (const auto& r : old.regions) {
                const bool used = std::any_of(kept, old.levels.end(),
                                              [&](const Level* l) { return l->region == r.get(); });
                // The search keeps a region that is already in the new list from being added
                // twice.
                if (used && std::find(list.regions.begin(), list.regions.end(), r) == list.regions.end())
                    list.regions.push_back(r);
            }
        }
        // emplace does not overwrite an existing key, so the old entry has to go first. It goes
        // only now because the kept levels and regions were copied out of it.
        _playlists.erase(existing);
    }
    _playlists.emplace(playlistKey, std::move(list));
}

// Only the map is emptied; the ready flags and buffered actions stay. Regions held by nobody else
// are freed, so Level and Region references from earlier lookups must not be used afterwards.
void LevelMgr::BeginPlaylistsLoad() { _playlists.clear(); }

// Removing a key that is not there does nothing, so this can follow an emptied map.
void LevelMgr::RemovePlaylist(const std::string& playlistKey) { _playlists.erase(playlistKey); }

void LevelMgr::LoadPlaylistText(const std::string& playlistKey, std::string_view fileBasename,
                                std::string_view text, bool allowOverlay,
                                std::optional<std::string> overlayKey) {
    // Parsing finishes before extraction begins, so text that fails to parse leaves the stored
    // playlists unchanged.
    ExtractLevels(playlistKey, ParsePlaylistFile(text, fileBasename), allowOverlay,
                  std::move(overlayKey));
}

void LevelMgr::CompletePlaylistsLoad() {
    // The flags are set before the actions run, so an action that calls OnReady again is served at
    // once instead of being buffered.
    _loadedPlaylists = true;
    _initialized = true;
    std::vector<Action> actions;
    // Moves the buffer into a local list, so a later completion does not run the same actions
    // twice.
    actions.swap(_bufferedActions);
    for (auto& action : actions) action(*this);
    OnPlaylistsLoad.fire(true);
}

void LevelMgr::OnReady(Action action) {
    if (_initialized)
        action(*this);
    else
        _bufferedActions.push_back(std::move(action));
}

const LevelMgr::Playlist& LevelMgr::_playlist(const std::string& key) const {
    // Uses find because operator[] would add an empty playlist for an unknown key.
    const auto it = _playlists.find(key);
    if (it == _playlists.end())
        throw std::out_of_range("The given key '" + key + "' was not present in the dictionary.");
    return it->second;
}

int LevelMgr::ClampLevelId(const std::string& playlist, int levelId) const {
    const int count = static_cast<int>(_playlist(playlist).levels.size());
    // With 10 levels, -3 becomes 0 and 25 becomes 9. For an empty playlist the inner min gives -1
    // and the outer max lifts it to 0, so 0 does not prove that a level exists.
    return std::max(std::min(levelId, count - 1), 0);
}

const Level& LevelMgr::GetLevel(const std::string& playlist, int levelId) const {
    // An id outside the playlist gives the nearest level rather than an error. The empty case
    // needs its own check because clamping returns 0 there too.
    const Playlist& list = _playlist(playlist);
    if (list.levels.empty())
        throw std::out_of_range("The playlist '" + playlist + "' has no levels.");
    return *list.levels[static_cast<size_t>(ClampLevelId(playlist, levelId))];
}

const Region& LevelMgr::GetRegion(const std::string& playlist, int levelId) const {
    // ExtractLevels sets the region of each level it flattens before storing the list, so the
    // pointer can be followed here.
    return *GetLevel(playlist, levelId).region;
}

int LevelMgr::LastLevel(const std::string& playlist) const {
    // Gives -1 for a playlist without levels.
    return static_cast<int>(_playlist(playlist).levels.size()) - 1;
}

const LevelMgr::RegionList& LevelMgr::Regions(const std::string& playlist) const {
    return _playlist(playlist).regions;
}

std::optional<std::string> LevelMgr::GetPuzzleType(int puzzleTypeNumber) {
    // The map is keyed by name, so the number is found by scanning the values: 1 gives "Daily".
    for (const auto& [key, value] : PUZZLE_TYPES)
        if (value == puzzleTypeNumber) return key;
    return std::nullopt;
}

// ---- screen flow -------------------------------------------------------------

void LevelMgr::LoadTitleScreen() {
    if (!_initialized) return;
    // Installed screens take over the whole step, including firing the bus. The direct fire is
    // only for running without screens, and doing both would notify listeners twice.
    if (_screens) _screens->LoadTitleScreen(*this);
    else OnLoadTitleScreen.fire(nullptr);
}

void LevelMgr::TitleScreenLoaded(bool isInit) {
    if (_screens) _screens->TitleScreenLoaded(*this, isInit);
    else OnTitleScreenLoaded.fire(isInit);
}

void LevelMgr::LoadPuzzle(const std::string& puzzleType) {
    if (_screens) _screens->LoadPuzzle(*this, puzzleType);
    else OnPuzzleLoad.fire(puzzleType);
}

void LevelMgr::PuzzleLoaded() {
    if (_screens) _screens->PuzzleLoaded(*this);
    else OnPuzzleLoaded.fire(0);
}

void LevelMgr::LoadResults(const std::string& puzzleType) {
    if (_screens) _screens->LoadResults(*this, puzzleType);
    else OnResultsLoad.fire(puzzleType);
}

void LevelMgr::ResultsLoaded() {
    if (_screens) _screens->ResultsLoaded(*this);
    else OnResultsLoaded.fire(0);
}

std::optional<std::string> LevelMgr::GetPuzzleType() const {
    // Without screens, or when they report no number, there is no puzzle type.
    std::optional<int> n = _screens ? _screens->PuzzleTypeNumber() : std::nullopt;
    return n ? GetPuzzleType(*n) : std::nullopt;
}

const Level& LevelMgr::GetLevel(const std::string& playlist) const {
    // Without screens the first level stands in as the current one. A current level past the end
    // of the playlist is clamped to the last by the overload called here.
    return GetLevel(playlist, _screens ? _screens->CurrentLevel(playlist) : 0);
}

const Region& LevelMgr::GetRegion(const std::string& playlist) const {
    return GetRegion(playlist, _screens ? _screens->CurrentLevel(playlist) : 0);
}
