// Progression: campaign victories (frontier, next level, exhausted campaign,
// brain power, region gifts), the daily puzzle's start, availability and
// saved board, and the labels that name the next level. (The saved-board
// text itself is the model's: tests/puzzle_model.)

#include "tests/puzzle/PuzzleFixture.h"

#include <gtest/gtest.h>

#include "puzzle/NextButton.h"
#include "puzzle/SetLevelText.h"

using namespace puzzletest;

namespace {

// A campaign of `regions` regions of `perRegion` levels each; level i's
// words are CAT and ACE (brain power 3 + 3 - 2 + 1 = 5).
GameOptions campaign(int regions, int perRegion, const std::string& giftKey = "target_tip", int giftVal = 1) {
    std::vector<std::string> rs;
    for (int r = 0; r < regions; ++r) {
        std::vector<std::string> levels(static_cast<size_t>(perRegion), CatAceLevel());
        rs.push_back(RegionJson("Region " + std::to_string(r + 1), levels, giftKey, giftVal));
    }
    GameOptions o;
    o.campaign = PlaylistJson(rs);
    // The daily level is picked by the day of the year, so 366 entries cover a leap year as well.
    o.daily = PlaylistJson({RegionJson("Daily", std::vector<std::string>(366, LevelJson("TEA", {{"TEA", 0, 0, 0}, {"EAT", 0, 1, 1}})))});
    o.dictionary = "cat\nace\ntea\neat\n";
    return o;
}

} // namespace

// Levels count from 0, and apex is the first level not yet completed. Completing level 4 with apex
// 4 moves both to 5, while replaying level 2 with apex 9 leaves apex alone and returns the player
// to 9. After level 199 of 200, apex equals the number of levels and no new one is left.
TEST(Victory, CampaignRulesForFrontierReplayAndTheEnd) {
    struct Case {
        const char* what;
        int level, apex, levels;  // campaign length
        int apexAfter;
        // The next level is checked as a range because an exhausted campaign draws it at random.
        // Equal bounds demand one exact level.
        int nextMin, nextMax;
        bool first;
        int brainGain;
    } cases[] = {
        {"first completion of level 4", 4, 4, 20, 5, 5, 5, true, 5},
        {"a replay of level 2 returns to the frontier", 2, 9, 20, 9, 9, 9, false, 0},
        {"the last of 200 levels", 199, 199, 200, 200, 0, 199, true, 5},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Regions hold ten levels each, so 20 levels make two regions and 200 make twenty.
        PuzzleGame g(campaign(c.levels / 10, 10));
        g.set("progression.level", c.level);
        g.set("progression.apex", c.apex);
        // Starting from 40 shows that brain power is added to the balance: a first completion
        // gives 45, and a replay leaves 40.
        g.set("funds.brainpower", 40);
        // The victory is reported directly, without playing the board. It takes the completed
        // level from the account values set above.
        g.progression.Campaign.OnVictory(g.levels);
        EXPECT_EQ(g.getInt("progression.apex"), c.apexAfter);
        int next = g.getInt("progression.level");
        EXPECT_GE(next, c.nextMin);
        EXPECT_LE(next, c.nextMax);
        EXPECT_EQ(g.progression.Campaign.firstAttempt, c.first);
        EXPECT_EQ(g.progression.Campaign.PrevLevel, c.level);
        EXPECT_EQ(g.getInt("funds.brainpower"), 40 + c.brainGain);
        EXPECT_EQ(g.progression.Campaign.lastVictory.valid, c.first);
    }
}

TEST(Victory, AnExhaustedCampaignPicksAnyLevelBelowTheApex) {
    PuzzleGame g(campaign(1, 10));
    std::vector<int> bounds;
    // Replaces the random draw with a fixed one that records the bound it was asked for. Returning
    // bound - 1 picks the highest level allowed, here 10 - 1 = 9, and the recorded list also
    // proves that a single draw was made.
    g.progression.Campaign.randomBelow = [&](int bound) {
        bounds.push_back(bound);
        return bound - 1;
    };
    g.set("progression.level", 3);
    g.set("progression.apex", 10);  // every level is done
    g.progression.Campaign.OnVictory(g.levels);
    EXPECT_EQ(bounds, std::vector<int>{10});
    EXPECT_EQ(g.getInt("progression.level"), 9);
}

// Level 9 ends the first region of ten and level 19 the second, so these two grant a gift while
// level 8 does not.
TEST(Victory, TheLastLevelOfARegionGrantsItsGift) {
    struct Case {
        const char* key;
        int val;
        int level;
        int expect;
    } cases[] = {
        {"target_tip", 1, 9, 1},  // the region's last level
        {"target_tip", 1, 8, 0},  // not yet
        {"multi_tip", 2, 19, 2},  // the second region's last
        {"gold", 30, 9, 0},       // gold is paid by the account rules at the gift's end
    };
    for (auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " at level " + std::to_string(c.level));
        PuzzleGame g(campaign(2, 10, c.key, c.val));
        g.set("progression.level", c.level);
        // An apex equal to the level makes this a first completion, the kind of victory that fills
        // lastVictory.
        g.set("progression.apex", c.level);
        std::vector<std::string> contexts;
        // Records the context text of each change to the gift's balance, so the test can tell
        // where the gift came from as well as how much it was.
        auto w = g.account.watch<int>("funds." + std::string(c.key), Pellix::Callback<const Pellix::AccountModification<int>&>(
                                                                            [&](const Pellix::AccountModification<int>& m) {
                                                                                contexts.emplace_back(m.context.text());
                                                                            }));
        g.progression.Campaign.OnVictory(g.levels);
        w.stop();
        std::string key = "funds." + std::string(c.key);
        if (std::string(c.key) != "gold") {
            EXPECT_EQ(g.getInt(key), c.expect);
        }
        const CampaignVictoryInfo& v = g.progression.Campaign.lastVictory;
        std::string region = c.level >= 10 ? "Region 2" : "Region 1";
        EXPECT_EQ(v.regionName, region);
        // The position within the region is level % 10. For level 19 that is 9, so the region is
        // complete and its bar runs from 0.9 to 1.0; for level 8 it runs from 0.8 to 0.9.
        EXPECT_EQ(v.regionComplete, c.level % 10 == 9);
        EXPECT_FLOAT_EQ(v.barFrom, static_cast<float>(c.level % 10) / 10.f);
        EXPECT_FLOAT_EQ(v.barTo, static_cast<float>(c.level % 10 + 1) / 10.f);
        if (c.expect) {
            // Comparing the whole list requires exactly one change, named after the region that
            // was finished.
            EXPECT_EQ(contexts, std::vector<std::string>{"regionGift-" + region});
        }
    }
}

TEST(Daily, AvailabilityStartAndTheMonthsStars) {
    PuzzleGame g(campaign(1, 10));
    DailyProgression& d = g.progression.Daily;
    // Local noon on 17 May 2026.
    std::tm tm{};
    // std::tm counts years from 1900 and months from 0, so 126 and 4 mean May 2026. The -1 in
    // tm_isdst lets mktime work out daylight saving time for the local zone.
    tm.tm_year = 126;
    tm.tm_mon = 4;
    tm.tm_mday = 17;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    double noon = static_cast<double>(std::mktime(&tm));
    g.d().clock().setWallClock(noon);
    d.OnStart();
    EXPECT_EQ(d.LevelID(), "5/17/2026");
    // 31 + 28 + 31 + 30 + 17 = 137, counting 1 January as day 1.
    EXPECT_EQ(d.CurrentLevel(), 137);  // day of the year
    EXPECT_TRUE(d.IsAvailable()) << "never played";

    g.set("progression.stars", 7);
    g.set("progression.dailyTimestamp", static_cast<long long>(noon - 3600));  // this morning
    EXPECT_FALSE(d.IsAvailable());
    g.set("progression.dailyTimestamp", static_cast<long long>(noon - 86400));  // yesterday
    EXPECT_TRUE(d.IsAvailable());
    d.OnStart();
    EXPECT_EQ(g.getInt("progression.stars"), 7) << "the same month";
    // Forty days before 17 May is 7 April. OnStart compares the month of the last daily victory
    // with the current one and clears the stars when they differ; yesterday's timestamp above left
    // all 7 in place.
    g.set("progression.dailyTimestamp", static_cast<long long>(noon - 40 * 86400));  // April
    d.OnStart();
    EXPECT_EQ(g.getInt("progression.stars"), 0) << "a new month starts the stars again";

    d.OnVictory(g.levels);
    // The victory stores the current wall clock time, which is what makes the puzzle unavailable
    // for the rest of the day.
    EXPECT_EQ(g.account.GetValue<long long>("progression.dailyTimestamp", 0), static_cast<long long>(noon));
    EXPECT_FALSE(d.IsAvailable());
}

// Three games run one after another on the same data folder, each in its own scope. A game must be
// destroyed before the next is built, because its destructor finishes the file writes that the
// next one reads.
TEST(Daily, ASavedDailyBoardLastsTheDay) {
    auto opts = campaign(1, 10);
    // A folder passed in through the options is not deleted by the game, so the saved board
    // outlives each scope and the test removes the folder at the end.
    opts.dataDir = FreshDataDir();
    std::tm tm{};
    tm.tm_year = 126;
    tm.tm_mon = 4;
    tm.tm_mday = 17;
    tm.tm_hour = 12;
    tm.tm_isdst = -1;
    double noon = static_cast<double>(std::mktime(&tm));
    int gemWord = -1;
    {
        PuzzleGame g(opts);
        g.d().clock().setWallClock(noon);
        // OnStart comes before LoadPuzzle in each scope, since it takes the day's level from the
        // clock that was just set.
        g.progression.Daily.OnStart();
        g.levels.LoadPuzzle("Daily");
        auto* data = dynamic_cast<DailySaveData*>(g.board().GetSaveData());
        ASSERT_NE(data, nullptr);
        gemWord = data->bonusWordIdx;
        ASSERT_GE(gemWord, 0);
        // rfind with position 0 can match at the start alone, so this is a prefix test on the
        // snapshot, which carries the date of its level.
        EXPECT_EQ(g.getString("progression.dailySnapshot").rfind("53:5/17/2026:", 0), 0u);
    }
    {
        PuzzleGame g(opts);  // the game starts again later that day
        g.d().clock().setWallClock(noon + 3 * 3600);
        g.progression.Daily.OnStart();
        g.levels.LoadPuzzle("Daily");
        auto* data = dynamic_cast<DailySaveData*>(g.board().GetSaveData());
        // The bonus word must come back from the saved snapshot and not be chosen afresh.
        EXPECT_EQ(data->bonusWordIdx, gemWord);
        EXPECT_EQ(data->savedTiles.size(), 1u) << "the gem word's first tile, shown at the start";
    }
    {
        PuzzleGame g(opts);  // the next day
        g.d().clock().setWallClock(noon + 86400);
        g.progression.Daily.OnStart();
        // Taken after OnStart, so the inequality below shows that loading the puzzle is what
        // replaces the snapshot.
        std::string before = g.getString("progression.dailySnapshot");
        g.levels.LoadPuzzle("Daily");
        EXPECT_EQ(g.getString("progression.dailySnapshot").rfind("53:5/18/2026:", 0), 0u);
        EXPECT_NE(g.getString("progression.dailySnapshot"), before);
    }
    fs::remove_all(*opts.dataDir);
}

TEST(Labels, TheNextButtonAndLevelLabelsNameWhatFollows) {
    PuzzleGame g(campaign(20, 10));  // 200 levels
    // After completing level index 9: apex 10, current level 10.
    g.set("progression.level", 10);
    g.set("progression.apex", 10);
    EXPECT_EQ(NextButton::LabelFor(true), "Level 11");
    EXPECT_EQ(NextButton::LabelFor(false), "Daily Puzzle");
    // The placeholders are filled with the level number, the region number and the position within
    // the region, all counted from 1. Index 10 is thus level 11, the first level of region 2.
    EXPECT_EQ(SetLevelText::Format("Level {0} · {1} ({2})", 10, false, true), "Level 11 · Region 2 (1)");
    g.set("progression.apex", 200);  // exhausted
    g.set("progression.level", 57);
    EXPECT_EQ(NextButton::LabelFor(true), "Random Level");
    // With the campaign exhausted, the last argument decides: true gives the random label, false
    // still names index 57 as level 58.
    EXPECT_EQ(SetLevelText::Format("Level {0}", 57, false, true), "Random Level");
    EXPECT_EQ(SetLevelText::Format("Level {0}", 57, false, false), "Level 58");

    // The labels on the screens follow the account.
    g.set("progression.apex", 10);
    g.set("progression.level", 10);
    g.levels.LoadTitleScreen();
    g.settle(0.6);
    EXPECT_EQ(g.d().text("TitleScreen/ImageSafeScreen/GameLayout/Body/ButtonLayout/Info/LevelText"), "Level 11 · Region 2");
    // Apex stays at 10 throughout; raising the current level from 10 to 14 is enough to bring up
    // the daily button.
    EXPECT_FALSE(g.d().activeSelf("TitleScreen/ImageSafeScreen/GameLayout/Body/ButtonLayout/DailyButtonLayout"));
    g.set("progression.level", 14);
    g.levels.LoadTitleScreen();
    EXPECT_TRUE(g.d().activeSelf("TitleScreen/ImageSafeScreen/GameLayout/Body/ButtonLayout/DailyButtonLayout"));
}

TEST(Labels, TheHeaderShowsTheLevelOrTheDaily) {
    PuzzleGame g(campaign(2, 10));
    const std::string panel = "Puzzle/ImageSafeScreen/PanelPlayArea/Header/Header_Middle/Panel/";
    g.levels.LoadPuzzle("Campaign");
    EXPECT_TRUE(g.d().activeSelf(panel + "Text"));
    EXPECT_FALSE(g.d().activeSelf(panel + "Slider"));
    EXPECT_FALSE(g.d().activeSelf(panel + "Tournament"));
    g.progression.Daily.OnStart();
    g.levels.LoadPuzzle("Daily");
    // The same header is reused between puzzles, so loading the daily has to hide the level text
    // as well as show the slider.
    EXPECT_FALSE(g.d().activeSelf(panel + "Text"));
    EXPECT_TRUE(g.d().activeSelf(panel + "Slider"));
}
