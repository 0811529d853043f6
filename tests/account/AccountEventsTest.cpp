/*
 * Checks which telemetry records come out of changes to an account store. The fixture connects
 * records to store and to a callback that collects each name and document in events; lines() turns
 * them into text, and the tests compare the whole list, order included. Each test calls
 * WatchAccount before Init, so that what creating or loading an account announces is covered too.
 */
#include "account/AccountEvents.h"

#include <gtest/gtest.h>

#include "AccountTestSupport.h"
#include "core/Convert.h"

using Pellix::AccountManager;
using Pellix::Convert;
using Pellix::Document;
using Pellix::Value;

namespace {

class AccountEventsTest : public accounttest::AccountTest {
protected:
    struct Event {
        std::string name;
        Document data;
    };

    // The records as one compact line each, which reads well in a failure.
    std::vector<std::string> lines() const {
        std::vector<std::string> out;
        for (const Event& e : events) out.push_back(e.name + " " + Convert::jsonEncode(e.data));
        return out;
    }

    // records is built from store, and its callback fills events, so both are declared before it:
    // members are destroyed in reverse order, and records goes first.
    AccountManager store;
    std::vector<Event> events;
    Tesra::AccountEvents records{store, [this](const std::string& name, const Document& data) {
                                     events.push_back({name, data});
                                 }};
};

using Lines = std::vector<std::string>;

} // namespace

// Creation has no previous value, so Prev and Delta are null, and a fund without a positive delta
// counts as a Sink, even at 210.
TEST_F(AccountEventsTest, ANewAccountRecordsItsStartingFunds) {
    records.WatchAccount();
    store.Init(accounttest::gameDefaults, false);
    EXPECT_EQ(lines(), (Lines{
                           R"(Sink {"Fund":"funds.gold","Value":210,"Prev":null,"Delta":null,"Context":"CONTEXT_CREATE"})",
                           R"(Sink {"Fund":"funds.brainpower","Value":0,"Prev":null,"Delta":null,"Context":"CONTEXT_CREATE"})",
                           R"(PlayerProgress {"Level":0,"Context":"CONTEXT_CREATE"})",
                       }));
}

TEST_F(AccountEventsTest, ChangesAreSourcesOrSinks) {
    records.WatchAccount();
    store.Init(accounttest::gameDefaults, false);
    store._markResolved();
    // Drops the creation records, leaving only the changes below to compare.
    events.clear();

    // 210 + 500 = 710 with Delta 500 is a Source; 710 - 25 = 685 with Delta -25 is a Sink.
    store.IncrementValue("funds.gold", 500, 0, "purchase-coins_500");
    store.IncrementValue("funds.gold", -25, 0, "hint");
    // Setting an equal value is still recorded: Delta 0 is not positive, hence a Sink, and the
    // null cause leaves Context out.
    store.SetValue("funds.gold", 685, nullptr);                // no change
    store.SetValue("funds.random_tip", 3, "");                 // no previous value, empty context
    store.SetValue("funds.random_tip", nullptr, nullptr);      // deleted
    store.IncrementValue("funds.brainpower", 2.5, 0, nullptr);  // 2.5 reads as 2
    store.SetValue("progression.level", 4, "savePuzzle-abc");
    store.SetValue("progression.apex", 4, nullptr);            // not watched
    store.SetValue("funds.remove_ads", 1, nullptr);            // not watched

    EXPECT_EQ(lines(), (Lines{
                           R"(Source {"Fund":"funds.gold","Value":710,"Prev":210,"Delta":500,"Context":"purchase-coins_500"})",
                           R"(Sink {"Fund":"funds.gold","Value":685,"Prev":710,"Delta":-25,"Context":"hint"})",
                           R"(Sink {"Fund":"funds.gold","Value":685,"Prev":685,"Delta":0})",
                           R"(Sink {"Fund":"funds.random_tip","Value":3,"Prev":null,"Delta":null})",
                           R"(Sink {"Fund":"funds.random_tip","Value":null,"Prev":null,"Delta":null})",
                           R"(Source {"Fund":"funds.brainpower","Value":2,"Prev":0,"Delta":2})",
                           R"(PlayerProgress {"Level":4,"Context":"savePuzzle-abc"})",
                       }));
}

TEST_F(AccountEventsTest, LoadingOrReplacingTheDocumentRecordsNothing) {
    {
        // Leaves an account with 2 of this fund on disk, so that the Init below loads instead of
        // creating; the later change to 3 then has Delta 1.
        AccountManager first;
        first.Init(accounttest::gameDefaults, false);
        first.SetValue("funds.target_tip", 2, nullptr);
    }
    records.WatchAccount();
    store.Init(accounttest::gameDefaults, false);
    store._onAccountReset(AccountManager::CONTEXT_OVERWRITE());
    EXPECT_TRUE(events.empty()) << testing::PrintToString(lines());
    // The text of a token is not the token: a cause named like it is recorded.
    store.SetValue("funds.target_tip", 3, "CONTEXT_LOAD");
    EXPECT_EQ(lines(), Lines{R"(Source {"Fund":"funds.target_tip","Value":3,"Prev":2,"Delta":1,"Context":"CONTEXT_LOAD"})"});
}
