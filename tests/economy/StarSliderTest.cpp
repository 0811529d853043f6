// The daily puzzle's star slider and the month's prize bar on the real game.

#include "EconomyGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "puzzle/BoardMgr.h"
#include "puzzle/PuzzleServices.h"
#include "puzzle/StarSlider.h"

using econtest::EconomyGame;
namespace fs = std::filesystem;

namespace {

constexpr const char* DAILY = "TitleScreen/ImageSafeScreen/GameLayout/Body/ButtonLayout/DailyButtonLayout/DailyButton";
// Noon UTC falls on the same calendar day in zones almost twelve hours either way, so the day and
// month do not hinge on the machine's time zone.
constexpr double JAN20_NOON = 1768910400;  // 2026-01-20 12:00 UTC
constexpr double JAN10_NOON = 1768046400;
constexpr double DEC10_NOON = 1765368000;  // 2025-12-10

// A player at level 15 who took today's login reward, with the month's stars
// and the start of the last daily puzzle solved.
fs::path dailyPlayer(int stars, double lastDaily) {
    fs::path data = apptest::freshDir("stars");
    // The stream is a temporary, closed at the end of this statement, so the account is on disk
    // before a game opens the folder. The cast matters: a double streamed at default precision
    // would be written as 1.76805e+09 and lose the day.
    std::ofstream(data / "Account") << R"({"_aid":"AAAAAAAAAAAAAAAAAAAAAA","_pid":"BBBBBBBBBBBBBBBBBBBBBB","_dob":1767225600,)"
                                    << R"("_lut":1768910400,"funds":{"gold":40,"random_tip":0,"target_tip":0,"multi_tip":0},)"
                                    << R"("progression":{"level":15,"apex":15,"stars":)" << stars << R"(,"dailyTimestamp":)"
                                    << static_cast<long long>(lastDaily)
                                    << R"(},"meta":{"last_daily_reward_day":20,"last_daily_reward_year":2026}})";
    return data;
}

// The daily puzzle started from the title screen.
struct Daily {
    Daily(int stars, double lastDaily) : data(dailyPlayer(stars, lastDaily)), g(data, JAN20_NOON) {
        g.start();
        // Set before the click, so sounds are recorded from the opening of the puzzle onwards. The
        // lambda holds this, so a Daily must stay where it was built.
        PuzzleServices::Get().soundObserver = [this](Audio::Event e, const Pellix::Audio::EventParams&) { sounds.push_back(e); };
        g.d().click(DAILY);
        g.waitFor("Puzzle");
        g.d().seconds(1);
    }
    StarSlider& slider() { return *StarSlider::Find(g.d().world()); }
    BoardMgr& board() { return g.d().world().require("Board").requireComponent<BoardMgr>(); }
    int count(Audio::Event e) const { return static_cast<int>(std::count(sounds.begin(), sounds.end(), e)); }
    // The default of -1 tells a missing value from a real count of 0, which the new month test
    // expects.
    int stars() { return g.account().GetValue<int>("progression.stars", -1); }

    // Members are built in this order, and g needs the folder that data has just filled.
    fs::path data;
    EconomyGame g;
    std::vector<Audio::Event> sounds;
};

TEST(StarSlider, StarsSitAtTheirShareOfTheWordsAndTheSliderStepsPerWord) {
    Daily d(0, JAN10_NOON);
    StarSlider& s = d.slider();
    // Starting over with 20 words gives fixed figures whatever the day's board holds: 16 to
    // collect, with stars at 6, 11 and 16.
    s.Initialize(0, 20);
    EXPECT_EQ(s.GetMaxToCollect(), 16);
    const int markers[] = {6, 11, 16};
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(s.GetStar(i), nullptr);
        EXPECT_EQ(s.GetStar(i)->marker, markers[i]);
        EXPECT_FLOAT_EQ(s.GetStar(i)->sliderTarget, static_cast<float>(markers[i]) / 16.0f);
        EXPECT_FALSE(s.GetStar(i)->isOn);
    }
    EXPECT_EQ(s.GetStar(3), nullptr);
    // One entry for each count from 0 to 16, so the count itself is the index: 6 gives 6/16 =
    // 0.375.
    ASSERT_EQ(s._deltas.size(), 17u);
    EXPECT_FLOAT_EQ(s._deltas[6], 6.0f / 16.0f);
    EXPECT_FLOAT_EQ(s._deltas[16], 1.0f);
    EXPECT_EQ(d.g.d().text(std::string(StarSlider::PATH) + "/Fill Area/Star2/Text"), "11");

    // Six gems reach the first star: it turns on with its sound.
    for (int i = 0; i < 6; ++i) {
        s.SetWaitingOnStar(true);
        s.IncrementCount();
    }
    // The star counts as finished as soon as the sixth gem is counted; its light and sound are
    // checked only after time has run.
    EXPECT_EQ(s.FinishedStars(), 1);
    d.g.d().seconds(1.5);
    EXPECT_TRUE(s.GetStar(0)->isOn);
    EXPECT_FALSE(s.GetStar(1)->isOn);
    EXPECT_EQ(d.count(Audio::Event::ACTIVATE_STAR), 1);
    EXPECT_EQ(d.g.d().text(std::string(StarSlider::PATH) + "/Counter/Text"), "6");
    // The fill runs from 0.02 with no stars to 0.98 at 55, and stays there for larger counts.
    EXPECT_FLOAT_EQ(DailyPrizeBar::FillFor(0), 0.02f);
    EXPECT_FLOAT_EQ(DailyPrizeBar::FillFor(55), 0.98f);
    EXPECT_FLOAT_EQ(DailyPrizeBar::FillFor(70), 0.98f);
}

TEST(StarSlider, SolvingTheDailyCarriesItsStarsToThePrizeBarAndOpensThePrizeCrossed) {
    // 10 and 20 January share a month, so the 13 stars stay. The solve adds one to three, giving
    // 14 to 16, around the second prize at 15.
    Daily d(13, JAN10_NOON);
    EXPECT_EQ(d.stars(), 13) << "the same month keeps its stars";
    const int tipsBefore = d.g.account().GetValue<int>("funds.random_tip", 0);
    for (const Word& w : d.board().GetLevelWords()) {
        d.g.spell(w.Text());
        d.g.d().seconds(0.4);
    }
    d.g.d().waitUntil("the daily results", [&] { return d.g.canvasState() == "ResultsDone" || d.g.canvasState() == "BonusGold"; });
    // The number of stars lit is taken from their sounds, and the later expectations are built on
    // it, so the test holds for any board.
    const int finished = d.count(Audio::Event::ACTIVATE_STAR);
    ASSERT_GE(finished, 1);
    // The wait grows with the stars to be carried: three stars give 3.0 + 4.5 = 7.5 seconds.
    d.g.d().seconds(3.0 + finished * 1.5);
    EXPECT_EQ(d.count(Audio::Event::GET_STAR), finished);
    EXPECT_EQ(d.stars(), 13 + finished);
    auto& bar = d.g.d().world().require("PrizeBar").requireComponent<DailyPrizeBar>();
    EXPECT_TRUE(bar.Done());
    EXPECT_EQ(bar.numStars, 13 + finished);
    ASSERT_EQ(bar.prizes.size(), 6u);
    EXPECT_TRUE(bar.prizes[0]->IsOpen()) << "reached before: open, paid nothing more";
    // One star makes 14 and leaves this prize shut; two make 15 and open it. Its random tip is
    // then the only one added, as the first prize does not pay again.
    EXPECT_EQ(bar.prizes[1]->IsOpen(), 13 + finished >= 15);
    EXPECT_EQ(d.g.account().GetValue<int>("funds.random_tip", 0), tipsBefore + (13 + finished >= 15 ? 1 : 0));
    EXPECT_FALSE(bar.prizes[2]->IsOpen());
}

TEST(StarSlider, ANewMonthStartsTheStarsAgain) {
    Daily d(40, DEC10_NOON);
    EXPECT_EQ(d.stars(), 0);
}

} // namespace
