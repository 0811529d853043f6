#pragma once
// PlayerProgression — where the player is in each playlist, and what winning
// a puzzle does.
//
// All lasting state lives in the account document:
//   "progression.level"          campaign level to play next (0-based)
//   "progression.apex"           one past the highest campaign level ever completed
//   "progression.dailyTimestamp" Unix seconds of the start of the last completed daily
//   "progression.stars"          daily stars collected this month
//   "funds.brainpower"           brain power (only grows)
//
//   auto& prog = GameApp::Instance()->PlayerProgression;
//   prog.GetType("Campaign")->CurrentLevel();
//   prog.VictoryCondition("Campaign");   // the board was won
//
// The progression objects are owned by GameApp and live for the process; the
// account and level manager they use are the installed PuzzleServices'.

#include <functional>
#include <string>

class LevelMgr;
struct Level;
struct Region;

class BaseProgression {
public:
    virtual ~BaseProgression() = default;

    // The level just completed (-1 before any victory).
    int PrevLevel = -1;
    // The last victory was a first completion (read by the results screen).
    bool firstAttempt = true;

    virtual int CurrentLevel() const = 0;
    virtual int ApexLevel() const = 0;
    virtual std::string LevelID() const = 0;
    virtual void OnVictory(LevelMgr& levelMgr) = 0;
    virtual void OnFailure() {}
};

// What the results screen shows after a campaign victory; filled on a first
// completion (valid false otherwise).
struct CampaignVictoryInfo {
    bool valid = false;
    int brainPowerBefore = 0;
    int brainPowerAfter = 0;
    std::string regionName;
    int regionLevelsDone = 0;    // levels of the region completed, counting this one
    int regionLevelCount = 0;
    float barFrom = 0.f;         // (PrevLevel - firstLevel) / count
    float barTo = 0.f;           // one step further
    bool regionComplete = false; // the completed level was the region's last
    std::string giftKey;
    int giftValue = 0;
};

class CampaignProgression : public BaseProgression {
public:
    int CurrentLevel() const override;
    int ApexLevel() const override;
    std::string LevelID() const override;
    void OnVictory(LevelMgr& levelMgr) override;

    CampaignVictoryInfo lastVictory;

    // The level after an exhausted campaign: uniform in [0, bound). Tests may
    // replace it.
    std::function<int(int bound)> randomBelow;

    // Brain power a level earns: the letters of its words - its words + 1.
    static int BrainPowerFor(const Level& level);
};

class DailyProgression : public BaseProgression {
public:
    // Set only from the debug tools (-1: none).
    int levelOverride = -1;

    int CurrentLevel() const override;
    int ApexLevel() const override { return -1; }
    std::string LevelID() const override;
    void OnVictory(LevelMgr& levelMgr) override;

    // A daily puzzle is about to be played: the start time becomes now
    // (engine::Clock); daily stars restart in a new calendar month.
    void OnStart();
    // The start time in a strftime format, local time.
    std::string StartTimeAsString(const std::string& format) const;
    double StartTime() const { return _startTime; }
    void SetStartTime(double unixSeconds) { _startTime = unixSeconds; }

    // The daily puzzle can be played: the last completed daily started before
    // now and on another local date than LevelID.
    bool IsAvailable() const;

    // The local short date ("d" pattern, month/day/year) of a Unix time.
    static std::string ShortDate(double unixSeconds);
    // Day of the year, 1 to 366, in local time.
    static int DayOfYear(double unixSeconds);
    // "MMMM-yyyy" in local time, e.g. "May-2026".
    static std::string MonthYear(double unixSeconds);

    // Stars finished on the header's star slider during the board, added to
    // "progression.stars" on victory.
    int finishedStars = 0;

private:
    double _startTime = -1;  // -1: not started in this process (reads as now)
    double startTime() const;
};

class PlayerProgression {
public:
    CampaignProgression Campaign;
    DailyProgression Daily;

    // The progression of "Campaign" or "Daily"; nullptr otherwise.
    BaseProgression* GetType(const std::string& puzzleType);

    // The puzzle was won: victory sound, the playlist's OnVictory, save, then
    // the results screen.
    void VictoryCondition(const std::string& puzzleType);
    // OnFailure, then the title screen.
    void FailureCondition(const std::string& puzzleType);
    void DefaultCondition();
};
