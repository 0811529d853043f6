// Install attribution, analytics and experiments on the real game: their
// records land in the game's own telemetry files.

#include "tests/app/AppTestSupport.h"
#include "tests/platform/PlatformRecords.h"

#include <gtest/gtest.h>

#include "app/AutoPlayer.h"
#include "economy/EconomyServices.h"
#include "platform/Experiments.h"
#include "platform/PellixAF.h"
#include "platform/PellixFirebase.h"

using namespace apptest;
using platformtest::eventRecords;

// Binary floating point cannot hold most of these amounts exactly: 0.1 times 0.7 comes out
// slightly under 0.07. The expected texts are the exact decimal products without trailing zeros,
// so 100 gives "70" and not "70.0".
TEST(Attribution, RevenueIsSevenTenthsOfTheAmountInDecimal) {
    const std::pair<double, const char*> cases[] = {
        {0.99, "0.693"}, {1, "0.7"}, {4.99, "3.493"}, {19.99, "13.993"}, {0.1, "0.07"}, {0, "0"}, {100, "70"}};
    for (const auto& [amount, text] : cases) EXPECT_EQ(Pellix::PellixAF::RevenueText(amount), text) << amount;
}

TEST(Attribution, StartUpAndPurchaseRecordsReachTheTelemetryOnce) {
    const fs::path data = freshDir("attribution");
    {
        // The block destroys this game before another one opens the same folder.
        Game game(data, {}, Game::Tutorials::None);
        game.load();
        const std::string account = game.app().Account().AccountID().value_or("");
        // A second start-up in the same process has no effect.
        Pellix::PellixAF::Start({"key", "other.app", "x", "someone", std::nullopt}, game.app().LogStream());
        Pellix::PellixAF::TrackPurchase("500 Gold", 0.99, "EUR");
        // The records are read from files, so the stream has to be flushed before the reads below.
        game.app().LogStream().Flush();

        const auto installs = eventRecords(data, "AttributionInstall");
        const auto launches = eventRecords(data, "AttributionLaunch");
        // One record of each kind, although Start was called again by hand. These are assertions
        // that stop the test because the records are indexed next.
        ASSERT_EQ(installs.size(), 1u);
        ASSERT_EQ(launches.size(), 1u);
        // The id of the game's own start-up, not the "other.app" of the repeated call, so the
        // later configuration did not replace the first.
        EXPECT_EQ(launches[0]["meta"]["AppID"], "tesra.desktop");
        EXPECT_EQ(launches[0]["meta"]["CustomerUserID"], account);
        EXPECT_EQ(launches[0]["meta"]["AndroidID"], launches[0]["meta"]["@device_id"]);
        const auto purchases = eventRecords(data, "af_purchase");
        ASSERT_EQ(purchases.size(), 1u);
        const auto& p = purchases[0]["meta"];
        EXPECT_EQ(p["af_currency"], "EUR");
        EXPECT_EQ(p["af_quantity"], "1");
        EXPECT_EQ(p["af_content_id"], "500 Gold");
        // Seven tenths of 0.99, stored as text like the quantity.
        EXPECT_EQ(p["af_revenue"], "0.693");
    }
    // The next start of the same folder is a launch, not an install.
    Game game(data, {}, Game::Tutorials::None);
    game.load();
    game.app().LogStream().Flush();
    EXPECT_EQ(eventRecords(data, "AttributionInstall").size(), 1u);
    // The files of both runs are read together: one install plus none, and one launch plus one. A
    // new Game therefore records a launch even in the same process, unlike the bare repeated Start
    // call.
    EXPECT_EQ(eventRecords(data, "AttributionLaunch").size(), 2u);
}

TEST(Analytics, ACampaignVictoryThatReachesLevel15RecordsTheMilestoneOnce) {
    const fs::path data = freshDir("milestone");
    // Written before the game is created so that load() finds it. Two victories from level 13 end
    // at 15.
    writeAccount(data, 13, 13);
    Game game(data, {}, Game::Tutorials::None);
    game.load();
    ASSERT_TRUE(Pellix::PellixFirebase::Initialized());
    auto& player = game.app().gameObject().addComponent<AutoPlayer>();
    player.levels = 2;
    // The wait also ends when the player reports a problem, so a stuck run fails with that text
    // instead of running into the limit.
    game.d().waitUntil("two levels", [&] { return player.Solved() >= 2 || !player.Problem().empty(); }, 120);
    ASSERT_EQ(player.Problem(), "");
    game.app().LogStream().Flush();
    EXPECT_EQ(game.app().Account().GetValue<int>("progression.level", 0), 15);
    // Two levels were won, but only the one that reached 15 leaves this record.
    EXPECT_EQ(eventRecords(data, "level_15_completed").size(), 1u);
}

TEST(Experiments, CohortsFollowTheBoundsTheStoredChoiceAndAreAnnouncedOnce) {
    const fs::path data = freshDir("experiments");
    writeAccount(data, 3, 3);  // "_dob" 1767225600
    Game game(data, {}, Game::Tutorials::None);
    game.load();
    auto& account = game.app().Account();
    Experiments::ClearForTests();
    // Installed by the game; the test only fixes the random pick.
    Experiments::Install({&account, &game.app().LogStream(), [](std::size_t n) { return n - 1; }});
    // Has to be stored before the first query. A fresh pick of two would also give "B", so it is
    // the missing assignment record below that shows the stored choice was used.
    account.SetValue("_experiments.preset", "B", nullptr);

    // The account's 1767225600 misses each bound by one second: it is below the minimum 1767225601
    // here and above the maximum 1767225599 in the next line.
    Experiments::Register("before", {"A", "B"}, 1767225601, 0);
    Experiments::Register("after", {"A", "B"}, 0, 1767225599);
    Experiments::Register("single", {"only"});
    Experiments::Register("picked", {"x", "y", "z"});
    Experiments::Register("picked", {"q"});  // ignored: registered already
    Experiments::Register("preset", {"A", "B"});

    struct Case {
        const char* key;
        // No value means the key was never registered, which differs from a fallback to the first
        // cohort.
        std::optional<std::string> cohort;
        bool stored;
    };
    const Case cases[] = {{"before", "A", false}, {"after", "A", false}, {"single", "only", true},
                          {"picked", "z", true},  {"preset", "B", true}, {"never", std::nullopt, false}};
    // The second round finds the choices of the first already stored. It must return the same
    // cohorts without announcing them again.
    for (int round = 0; round < 2; ++round)
        for (const Case& c : cases) {
            SCOPED_TRACE(c.key);
            EXPECT_EQ(Experiments::GetCohortID(c.key), c.cohort);
            const Pellix::Value& v = account.GetValue(std::string("_experiments.") + c.key);
            // Fallback cohorts must leave nothing in the account, so the value read for them is
            // not a string.
            EXPECT_EQ(v.isString(), c.stored);
            if (c.stored) {
                EXPECT_EQ(v.asString(), *c.cohort);
            }
        }
    // The store's qualifications ask the same registry.
    EXPECT_EQ(EconomyServices::Get()->experimentCohort("single"), "only");
    // The optional without a value becomes an empty string at this interface.
    EXPECT_EQ(EconomyServices::Get()->experimentCohort("never"), "");

    game.app().LogStream().Flush();
    const auto assigned = eventRecords(data, "ExperimentCohortAssignment");
    // "preset" was stored beforehand and the two out-of-bounds keys store nothing, so neither kind
    // is announced. The order follows the first round through the table.
    ASSERT_EQ(assigned.size(), 2u) << "only the two fresh assignments, each once";
    EXPECT_EQ(assigned[0]["meta"]["Experiment"], "single");
    EXPECT_EQ(assigned[0]["meta"]["CohortID"], "only");
    EXPECT_EQ(assigned[1]["meta"]["Experiment"], "picked");
    EXPECT_EQ(assigned[1]["meta"]["CohortID"], "z");
    // The registry is static and outlives this game, so its test experiments must not reach later
    // tests.
    Experiments::ClearForTests();
}
