#pragma once
// The saved board: what the player has uncovered on the board in progress,
// kept in the account so that a half-solved puzzle survives leaving the game.
//
// The account value is the fields joined by ":":
//   client version : level id : tiles (";") : bonus words (";") : guess count : event data
// and, for the daily board, two more: gems collected : gem word index.
//   "53:12:0,0;0,1;0,2:TEA;ATE:4:"
// A stored text is used only when it has exactly the expected number of
// fields, the current client version and the board's level id; anything
// else (another version, another level or day, a cleared board) starts the
// board fresh. Whether its tiles fit the level is the board's check
// (BoardModel::SavedCells), once the level is known.

#include <string>
#include <string_view>
#include <vector>

#include "content/Word.h"

class BoardModel;

class SaveData {
public:
    struct PropertyKeys {
        enum { VERSION = 0, LEVEL = 1, TILES = 2, BONUS_WORDS = 3, GUESSES = 4, EVENT_DATA = 5, COUNT = 6 };
    };

    virtual ~SaveData() = default;

    std::string levelID;
    std::vector<std::string> savedTiles;      // "row,col" in the order uncovered
    std::vector<std::string> savedBonusWords;  // in the order found
    int guessCount = 0;
    // The board's tournament data as its own text (contains no ":"); kept as
    // loaded and written back unchanged.
    std::string eventSaveData;

    virtual std::string ProgressionKey() const { return "progression.snapshot"; }
    virtual int numPropertyKeys() const { return PropertyKeys::COUNT; }

    // Parses a stored text against `clientVersion`; false (and a fresh
    // record) when it does not apply to this board.
    bool LoadFromText(std::string_view text, int clientVersion);
    // Forgets everything but the level id: the board starts fresh.
    void Reset();
    virtual void LoadExtraData(const std::vector<std::string>& extraParts);
    virtual void InitializeExtraData(BoardModel& board);
    // The text stored in the account.
    virtual std::string GetSaveState(int clientVersion) const;
    virtual void SaveBonusTile(BoardModel& board);

    // Appends the cell as "row,column".
    void SaveTile(Word::Position cell);
    void SaveBonusWord(const std::string& word);

    // Splits like the stored format expects: every separator splits, empty
    // pieces included ("" gives one empty piece).
    static std::vector<std::string> Split(std::string_view text, char sep);
    static std::string Join(const std::vector<std::string>& parts, char sep);
};

class DailySaveData : public SaveData {
public:
    struct PropertyKeys {
        enum { NUM_COLLECTED = 0, BONUS_WORD_IDX = 1, COUNT = 2 };
    };

    // The gem's word; before the board's first set-up it has none yet, and
    // once no word is left to carry it the gem is gone for the day (saved so:
    // a reload must not place it again). Records from before "gone" existed
    // saved it as "not placed yet".
    static constexpr int GEM_NOT_PLACED = -1, GEM_GONE = -2;
    int numCollected = 0;
    int bonusWordIdx = GEM_NOT_PLACED;

    std::string ProgressionKey() const override { return "progression.dailySnapshot"; }
    int numPropertyKeys() const override {
        return static_cast<int>(SaveData::PropertyKeys::COUNT) + static_cast<int>(PropertyKeys::COUNT);
    }
    void LoadExtraData(const std::vector<std::string>& extraParts) override;
    // Places the gem (the header's star slider is the view's).
    void InitializeExtraData(BoardModel& board) override;
    std::string GetSaveState(int clientVersion) const override;
    // A gem was collected: count it and move the gem on.
    void SaveBonusTile(BoardModel& board) override;
};
