/*
 * Turns a board record into one line of text and back. Loading splits the text at colons, checks
 * every field that has a rule, and only then assigns members; any failure resets the record
 * instead. levelID must be set before LoadFromText, which compares against it and never fills it
 * in. The daily record joins in through the virtual LoadExtraData and GetSaveState, adding its two
 * numbers after the shared fields, and hands gem moves to BoardModel.
 */
#include "puzzle/model/SaveData.h"

#include <charconv>
#include <optional>

#include "puzzle/model/BoardModel.h"

namespace {

// The whole text must be one int: "+12" reads as 12, while "", "12x" and a value too large for int
// give nullopt. The plus is skipped by hand because from_chars does not accept one.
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

bool SaveData::LoadFromText(std::string_view text, int clientVersion) {
    std::vector<std::string> parts = Split(text, ':');
    // The size test comes first because the indexing after it relies on it. A version that is not
    // a number gives nullopt, which equals no clientVersion.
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
            // An empty field splits into one empty string, so a record saved without tiles loads
            // with a single "" entry, not an empty list.
            savedTiles = Split(parts[PropertyKeys::TILES], ';');
            savedBonusWords = Split(parts[PropertyKeys::BONUS_WORDS], ';');
            guessCount = *guesses;
            eventSaveData = parts[PropertyKeys::EVENT_DATA];
            LoadExtraData(extra);
            return true;
        }
    }
    Reset();
    return false;
}

void SaveData::Reset() {
    savedTiles.clear();
    savedBonusWords.clear();
    guessCount = 0;
    eventSaveData.clear();
    // The call is virtual: in a daily record the empty list sets the count to 0 and the gem to
    // GEM_NOT_PLACED.
    LoadExtraData({});
}

void SaveData::LoadExtraData(const std::vector<std::string>&) {}

void SaveData::InitializeExtraData(BoardModel&) {}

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
    // This colon is written even when the event data is empty, so the text still splits into six
    // fields.
    s += ':';
    s += eventSaveData;
    return s;
}

void SaveData::SaveBonusTile(BoardModel&) {}

void SaveData::SaveTile(Word::Position cell) { savedTiles.push_back(BoardModel::PosAsStr(cell)); }

void SaveData::SaveBonusWord(const std::string& word) { savedBonusWords.push_back(word); }

void DailySaveData::LoadExtraData(const std::vector<std::string>& extraParts) {
    numCollected = 0;
    bonusWordIdx = GEM_NOT_PLACED;
    if (extraParts.size() == PropertyKeys::COUNT) {
        numCollected = parseInt(extraParts[PropertyKeys::NUM_COLLECTED]).value_or(0);
        bonusWordIdx = parseInt(extraParts[PropertyKeys::BONUS_WORD_IDX]).value_or(GEM_NOT_PLACED);
        // GEM_GONE (-2) is kept; another negative such as -7 becomes -1.
        if (bonusWordIdx < 0 && bonusWordIdx != GEM_GONE) bonusWordIdx = GEM_NOT_PLACED;
    }
}

void DailySaveData::InitializeExtraData(BoardModel& board) { board.PlaceDailyGem(*this); }

std::string DailySaveData::GetSaveState(int clientVersion) const {
    std::string s = SaveData::GetSaveState(clientVersion);
    s += ':';
    s += std::to_string(numCollected);
    s += ':';
    s += std::to_string(bonusWordIdx);
    return s;
}

void DailySaveData::SaveBonusTile(BoardModel& board) { board.CollectGem(*this); }
