/*
 * Turns the progress on one puzzle into a single colon-separated text and back. Loading splits the
 * account's stored text and accepts it only as a whole: field count, client version, level id and
 * numbers must fit, or the record falls back to an empty state. During play the save methods add
 * to the lists and counters in memory, and GetSaveState writes them out. The daily variant adds
 * two numbers at the end.
 */
#include "puzzle/SaveData.h"

#include <charconv>
#include <optional>

#include "account/AccountManager.h"
#include "puzzle/BoardMgr.h"
#include "puzzle/PuzzleServices.h"
#include "puzzle/Tile.h"

namespace {

// from_chars takes no leading plus, so one is stepped over first. The whole text must be consumed:
// "12" and "+12" give 12, while "12a", a lone "+" and a number too large for int give no value.
std::optional<int> parseInt(std::string_view s) {
    int v = 0;
    if (s.empty()) return std::nullopt;
    const char* b = s.data();
    const char* e = s.data() + s.size();
    if (*b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, v);
    if (ec != std::errc() || p != e) return std::nullopt;
    return v;
}

} // namespace

// Keeps empty parts, so n separators give n + 1 parts: "a::b" becomes "a", "", "b". The field
// count therefore holds even when a field is empty; an empty text gives one empty part, not an
// empty list.
std::vector<std::string> SaveData::Split(std::string_view text, char sep) {
    std::vector<std::string> out;
    size_t pos = 0;
    for (;;) {
        size_t s = text.find(sep, pos);
        if (s == std::string_view::npos) {
            out.emplace_back(text.substr(pos));
            return out;
        }
        out.emplace_back(text.substr(pos, s - pos));
        pos = s + 1;
    }
}

std::string SaveData::Join(const std::vector<std::string>& parts, char sep) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

void SaveData::Load(const std::string& /*puzzleType*/) {
    std::string text = PuzzleServices::Account().GetValue<std::string>(ProgressionKey(), std::string());
    LoadFromText(text, PuzzleServices::Get().clientVersion);
}

bool SaveData::LoadFromText(std::string_view text, int clientVersion) {
    std::vector<std::string> parts = Split(text, ':');
    // The count is tested first, so the indexing after it is reached only with enough parts. An
    // unreadable version compares unequal and rejects the record.
    bool usable = static_cast<int>(parts.size()) == numPropertyKeys() &&
                  parseInt(parts[PropertyKeys::VERSION]) == clientVersion && parts[PropertyKeys::LEVEL] == levelID;
    std::optional<int> guesses;
    if (usable) {
        guesses = parseInt(parts[PropertyKeys::GUESSES]);
        usable = guesses.has_value();
    }
    if (usable) {
        // The extra fields must read too, or the whole record is stale.
        std::vector<std::string> extra(parts.begin() + PropertyKeys::COUNT, parts.end());
        for (auto& e : extra)
            if (!parseInt(e)) usable = false;
        if (usable) {
            // Members change only once the checks have passed, so a rejected record can't leave
            // half of its fields behind.
            savedTiles = Split(parts[PropertyKeys::TILES], ';');
            savedBonusWords = Split(parts[PropertyKeys::BONUS_WORDS], ';');
            guessCount = *guesses;
            eventSaveData = parts[PropertyKeys::EVENT_DATA];
            LoadExtraData(extra);
            return true;
        }
    }
    savedTiles.clear();
    savedBonusWords.clear();
    guessCount = 0;
    eventSaveData.clear();
    // With no extra parts, DailySaveData's version goes back to 0 collected and index -1.
    LoadExtraData({});
    return false;
}

void SaveData::LoadExtraData(const std::vector<std::string>&) {}

void SaveData::InitializeExtraData(BoardMgr&) {
    // The tournament star counter of the header is initialised here once
    // tournaments exist.
}

// LoadFromText picks fields by position, so this order and the PropertyKeys indices must stay in
// step. Version 7, level "L1", tiles a and b, no bonus words, 3 guesses and no event data give
// "7:L1:a;b::3:".
std::string SaveData::GetSaveState(int clientVersion) const {
    std::string s = std::to_string(clientVersion);
    s += ':';
    s += levelID;
    s += ':';
    s += Join(savedTiles, ';');
    s += ':';
    s += Join(savedBonusWords, ';');
    s += ':';
    s += std::to_string(guessCount);
    s += ':';
    s += eventSaveData;
    return s;
}

void SaveData::SaveBonusTile(BoardMgr&) {}

void SaveData::SaveTile(const Tile& tile) { savedTiles.push_back(tile.posAsStr()); }

void SaveData::SaveBonusWord(const std::string& word) { savedBonusWords.push_back(word); }

void DailySaveData::LoadExtraData(const std::vector<std::string>& extraParts) {
    // The defaults come first, so a list of another length leaves them standing.
    numCollected = 0;
    bonusWordIdx = -1;
    if (extraParts.size() == PropertyKeys::COUNT) {
        numCollected = parseInt(extraParts[PropertyKeys::NUM_COLLECTED]).value_or(0);
        bonusWordIdx = parseInt(extraParts[PropertyKeys::BONUS_WORD_IDX]).value_or(-1);
    }
}

void DailySaveData::InitializeExtraData(BoardMgr& boardMgr) {
    // The header's star slider (daily rewards) is initialised here once it
    // exists; the gem is placed now.
    boardMgr.PlaceDailyGem(*this);
}

std::string DailySaveData::GetSaveState(int clientVersion) const {
    std::string s = SaveData::GetSaveState(clientVersion);
    s += ':';
    s += std::to_string(numCollected);
    s += ':';
    s += std::to_string(bonusWordIdx);
    return s;
}

// Counts the tile, then asks the board to toggle the next one. While that returns false,
// bonusWordIdx moves on to the board's next index, so the index kept is the one that succeeded.
void DailySaveData::SaveBonusTile(BoardMgr& boardMgr) {
    ++numCollected;
    while (!boardMgr.ToggleNextBonusTile(bonusWordIdx)) bonusWordIdx = boardMgr.GetNextBonusWordIdx();
}
