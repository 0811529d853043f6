/*
 * Works out what a win changes and stores it in the account. VictoryCondition waits for the level
 * manager, lets the playlist's OnVictory update the account, then syncs and opens the results
 * screen, so that screen finds lastVictory and the new level in place. The campaign advances by
 * level number and apex; the daily is keyed by the local date of its start time. Levels and stars
 * are read from the account on demand, while the start time, finished stars and last victory live
 * only in memory.
 */
#include "puzzle/PlayerProgression.h"

#include <ctime>
#include <random>
#include <vector>

#include "account/AccountManager.h"
#include "content/Level.h"
#include "content/LevelMgr.h"
#include "content/Region.h"
#include "engine/time/Clock.h"
#include "puzzle/PuzzleServices.h"

namespace {

std::tm localTm(double unixSeconds) {
    std::time_t t = static_cast<std::time_t>(unixSeconds);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}

double now() { return engine::Clock::current().wallClock(); }

int defaultRandomBelow(int bound) {
    // Seeded once per process. The distribution includes both ends, hence bound - 1, and bound
    // must be at least 1.
    static std::mt19937 rng{std::random_device{}()};
    std::uniform_int_distribution<int> d(0, bound - 1);
    return d(rng);
}

} // namespace

// ---- campaign ---------------------------------------------------------------

int CampaignProgression::CurrentLevel() const {
    return PuzzleServices::Account().GetValue<int>("progression.level", 0);
}

int CampaignProgression::ApexLevel() const { return PuzzleServices::Account().GetValue<int>("progression.apex", 0); }

std::string CampaignProgression::LevelID() const { return std::to_string(CurrentLevel()); }

int CampaignProgression::BrainPowerFor(const Level& level) {
    int letters = 0;
    for (const Word& w : level.words) letters += w.Length();
    // Each word earns its length less one, plus one for the level: words of 3, 4 and 5 letters
    // give 12 - 3 + 1 = 10.
    return letters - static_cast<int>(level.words.size()) + 1;
}

void CampaignProgression::OnVictory(LevelMgr& levelMgr) {
    Pellix::AccountManager& acc = PuzzleServices::Account();
    int c = CurrentLevel();
    int a = ApexLevel();
    PrevLevel = c;
    // The apex is the first level not yet completed, so winning it or a later one is a first
    // completion. With apex 4, winning level 4 counts and winning level 2 is a replay.
    firstAttempt = a <= c;
    // Everything a victory changes is saved as one write: a crash or a full
    // disk keeps all of it or none.
    std::vector<Pellix::AccountManager::Change> changes;
    int apex = a;
    if (firstAttempt) {
        apex = c + 1;
        changes.push_back({"progression.apex", apex, nullptr});
    }
    // The next level is the apex even after a replay: with apex 4, winning level 2 leads to 4.
    // Once the apex passes the last level, say 100 against 99, the draw is from 0 to 99; if levels
    // are added later, play resumes at 100.
    int next = apex;
    if (levelMgr.LastLevel("Campaign") < apex) {
        auto pick = randomBelow ? randomBelow : defaultRandomBelow;
        next = apex > 0 ? pick(apex) : 0;
    }
    changes.push_back({"progression.level", next, nullptr});

    // Reset before the early return, so a replay leaves valid false and no figures from an earlier
    // win. Each return commits the changes gathered so far.
    lastVictory = CampaignVictoryInfo{};
    if (!firstAttempt) return acc.SetValues(std::move(changes));
    const Level& level = levelMgr.GetLevel("Campaign", PrevLevel);
    CampaignVictoryInfo& v = lastVictory;
    v.valid = true;
    v.brainPowerBefore = acc.GetValue<int>("funds.brainpower", 0);
    v.brainPowerAfter = v.brainPowerBefore + BrainPowerFor(level);
    changes.push_back({"funds.brainpower", v.brainPowerAfter, "brainPower-level" + std::to_string(PrevLevel)});

    const Region* region = level.region;
    if (!region) return acc.SetValues(std::move(changes));
    int count = static_cast<int>(region->levels.size());
    // For a region of 5 levels starting at 10, winning level 12 gives done = 3 and moves the bar
    // from 0.4 to 0.6; winning level 14 gives 5 and completes it.
    int done = PrevLevel - region->firstLevel + 1;
    v.regionName = region->name;
    v.regionLevelsDone = done;
    v.regionLevelCount = count;
    v.barFrom = count > 0 ? static_cast<float>(done - 1) / static_cast<float>(count) : 0.f;
    v.barTo = count > 0 ? static_cast<float>(done) / static_cast<float>(count) : 1.f;
    v.regionComplete = done == count;
    v.giftKey = region->gift.key;
    v.giftValue = region->gift.val;
    if (v.regionComplete && region->gift.key != "gold") {
        const std::string fund = "funds." + region->gift.key;
        changes.push_back({fund, acc.GetValue<double>(fund, 0) + region->gift.val, "regionGift-" + region->name});
    }
    acc.SetValues(std::move(changes));
    // A "gold" gift is paid by the account rules when the gift presentation
    // finishes.
}

// ---- daily ------------------------------------------------------------------

double DailyProgression::startTime() const { return _startTime >= 0 ? _startTime : now(); }

std::string DailyProgression::ShortDate(double unixSeconds) {
    std::tm tm = localTm(unixSeconds);
    // tm_mon counts from 0 and tm_year from 1900. There is no zero padding, as in 5/7/2026;
    // IsAvailable compares these strings, so both sides must come from here.
    return std::to_string(tm.tm_mon + 1) + "/" + std::to_string(tm.tm_mday) + "/" + std::to_string(tm.tm_year + 1900);
}

int DailyProgression::DayOfYear(double unixSeconds) { return localTm(unixSeconds).tm_yday + 1; }

std::string DailyProgression::MonthYear(double unixSeconds) {
    std::tm tm = localTm(unixSeconds);
    char buf[64];
    std::strftime(buf, sizeof buf, "%B-%Y", &tm);
    return buf;
}

int DailyProgression::CurrentLevel() const { return levelOverride >= 0 ? levelOverride : DayOfYear(startTime()); }

std::string DailyProgression::LevelID() const {
    // The date, not the day number, is the key, so the same day in two years stays distinct.
    return levelOverride >= 0 ? std::to_string(levelOverride) : ShortDate(startTime());
}

std::string DailyProgression::StartTimeAsString(const std::string& format) const {
    std::tm tm = localTm(startTime());
    char buf[128];
    size_t n = std::strftime(buf, sizeof buf, format.c_str(), &tm);
    // strftime returns 0 when the result does not fit and leaves the buffer unspecified, so the
    // string is built from n and comes out empty.
    return std::string(buf, n);
}

void DailyProgression::OnStart() {
    _startTime = now();
    finishedStars = 0;
    Pellix::AccountManager& acc = PuzzleServices::Account();
    double last = static_cast<double>(acc.GetValue<long long>("progression.dailyTimestamp", 0));
    // The year is part of the comparison, so May of one year differs from May of the next.
    // Repeated starts before the month's first win clear the stars again without loss, because
    // OnVictory adds stars and moves the timestamp together.
    if (MonthYear(last) != MonthYear(_startTime)) acc.SetValue("progression.stars", 0, nullptr);
    // The daily prize bar is set up here once daily rewards exist.
}

bool DailyProgression::IsAvailable() const {
    double last = static_cast<double>(PuzzleServices::Account().GetValue<long long>("progression.dailyTimestamp", 0));
    // With no daily completed, last is 0 and both tests pass. A completion stamped later than the
    // present clock blocks play. An override's LevelID is a plain number and cannot equal a date
    // with slashes, so the date test then passes.
    return last < now() && ShortDate(last) != LevelID();
}

void DailyProgression::OnVictory(LevelMgr&) {
    Pellix::AccountManager& acc = PuzzleServices::Account();
    PrevLevel = CurrentLevel();
    if (finishedStars > 0) acc.IncrementValue("progression.stars", finishedStars, 0, nullptr);
    // Stores the start, not the finish: a daily begun at 23:58 and won at 00:05 counts for the
    // first day and leaves the new day's puzzle open.
    acc.SetValue("progression.dailyTimestamp", static_cast<long long>(startTime()), nullptr);
}

// ---- the two together -------------------------------------------------------

BaseProgression* PlayerProgression::GetType(const std::string& puzzleType) {
    if (puzzleType == "Campaign") return &Campaign;
    if (puzzleType == "Daily") return &Daily;
    return nullptr;
}

void PlayerProgression::VictoryCondition(const std::string& puzzleType) {
    // The callback may run later, so puzzleType is captured by value.
    PuzzleServices::Levels().OnReady([this, puzzleType](LevelMgr& levelMgr) {
        PuzzleServices::Sound(Audio::Event::LEVEL_OUTRO);
        if (BaseProgression* p = GetType(puzzleType)) p->OnVictory(levelMgr);
        // The analytics milestone: a campaign victory that leaves the player at level 15.
        if (puzzleType == "Campaign" && Campaign.CurrentLevel() == 15)
            if (const auto& log = PuzzleServices::Get().logAnalyticsEvent) log("level_15_completed");
        PuzzleServices::SyncWithServer();
        levelMgr.LoadResults(puzzleType);
    });
}

void PlayerProgression::FailureCondition(const std::string& puzzleType) {
    if (BaseProgression* p = GetType(puzzleType)) p->OnFailure();
    DefaultCondition();
}

void PlayerProgression::DefaultCondition() { PuzzleServices::Levels().LoadTitleScreen(); }
