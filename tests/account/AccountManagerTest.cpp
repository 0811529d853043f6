/*
 * Checks the account store by writing keys and comparing four results: the document in memory, the
 * Account and Unsynced files, the calls that watchers receive and the captured warnings. The
 * fixture starts each test from the same default account with nothing left to send. An ordinary
 * SetValue changes the document, tells the watchers and then saves, while the keys it touched join
 * the unsynced list together with the _lut time stamp. Writes made with the CONTEXT_CREATE token
 * are recorded but skip the telling and the saving. Typed reads convert the stored value or fall
 * back to the caller's default.
 */
#include "account/AccountManager.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "AccountTestSupport.h"
#include "core/Convert.h"
#include "core/Errors.h"

using Pellix::AccountContext;
using Pellix::AccountManager;
using Pellix::AccountModification;
using Pellix::AccountModificationRaw;
using Pellix::Convert;
using Pellix::Document;
using Pellix::Value;
using Strings = std::vector<std::string>;

namespace {

// A store with a freshly created account whose files are written, the
// unsynced list emptied (as after a send) and resolved, so tests start clean.
class StoreTest : public accounttest::AccountTest {
protected:
    // The order matters: Init records the keys it creates, so the list is emptied after it, and
    // the account is marked resolved because a later write would otherwise add a "BEFORE ACCOUNT
    // IS RESOLVED" warning. Warnings are cleared last, so a test sees only its own.
    void SetUp() override {
        AccountTest::SetUp();
        store.Init(accounttest::gameDefaults, false);
        store._clearUnsynced();
        store._markResolved();
        warnings.clear();
    }
    // Parses the file anew on each call, so a test can compare disk with memory at any moment,
    // even inside a watcher. The file must exist, since the optional is dereferenced unchecked.
    Document storedAccount() const { return Convert::jsonDecode(*file("Account")).asDocument(); }
    Strings storedUnsynced() const { return Convert::fromJsonArray<std::string>(Convert::jsonDecode(*file("Unsynced"))); }

    AccountManager store;
};


} // namespace

// ---- writes and the unsynced list ----

TEST_F(StoreTest, WriteCreatesParentsAndRecordsThemInOrder) {
    // Removing the whole document first forces the next write to create the parent again. The
    // deletion records keys of its own, which is why the list is emptied once more before the
    // write under test.
    store.SetValue("funds", nullptr, nullptr);
    store._clearUnsynced();
    store.SetValue("funds.gold", 5, nullptr);
    EXPECT_EQ(store.Unsynced(), (Strings{"funds", "funds.gold", "_lut"}));
    EXPECT_EQ(store.GetValue<int>("funds.gold", 0), 5);
    // Both files hold what memory holds, as compact JSON.
    EXPECT_EQ(storedUnsynced(), store.Unsynced());
    EXPECT_EQ(storedAccount(), store.Account().doc());
    EXPECT_EQ(file("Account")->find(' '), std::string::npos);
    EXPECT_EQ(*file("Unsynced"), R"(["funds","funds.gold","_lut"])");
    EXPECT_EQ(store.GetValue<std::int64_t>("_lut", 0), static_cast<std::int64_t>(kNow));
}

TEST_F(StoreTest, DeletingAMissingKeyChangesNothingButStillNotifiesAndSaves) {
    std::vector<AccountModification<int>> seen;
    store.watch<int>("meta.starRating", [&](const AccountModification<int>& m) { seen.push_back(m); });
    // With the file gone, the storedAccount() call at the end can succeed only if the deletions
    // below wrote it again, although they change nothing but _lut.
    std::filesystem::remove(_dir / "Account");
    const Document before = store.Account().doc();

    store.SetValue("meta.starRating", nullptr, nullptr);  // "meta" does not exist either
    store.SetValue("fbreward", nullptr, nullptr);

    EXPECT_EQ(store.Unsynced(), Strings{"_lut"});
    Document expected = before;
    expected.set("_lut", static_cast<std::int64_t>(kNow));
    EXPECT_EQ(store.Account().doc(), expected);
    EXPECT_FALSE(store.Account().doc().contains("meta"));
    // One call, not two: deleting "fbreward" does not reach a watcher of another key.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].value.has_value());
    EXPECT_FALSE(seen[0].prev.has_value());
    EXPECT_EQ(storedAccount(), expected);
    EXPECT_EQ(storedUnsynced(), Strings{"_lut"});
}

// Deletion walks depth first and records children before their parent, so "settings.extra.a" comes
// before "settings.extra", and "settings" follows all of them. Keys within one document keep their
// stored order, which puts the added "extra" behind the defaults "music" and "sound".
TEST_F(StoreTest, DeletingOrReplacingADocumentRecordsEveryDescendant) {
    store.SetValue("settings.extra.a", 1, nullptr);
    store._clearUnsynced();

    store.SetValue("settings", nullptr, nullptr);
    EXPECT_EQ(store.Unsynced(), (Strings{"settings.music", "settings.sound", "settings.extra.a", "settings.extra",
                                         "settings", "_lut"}));
    EXPECT_TRUE(store.GetValue("settings").isNull());

    // A scalar over a document: descendants deleted key by key, a warning,
    // the scalar wins.
    store.SetValue("progression.snapshot", "x", nullptr);
    store._clearUnsynced();
    store.SetValue("progression", 7, nullptr);
    EXPECT_EQ(store.Unsynced(), (Strings{"progression.level", "progression.snapshot", "progression", "_lut"}));
    EXPECT_EQ(store.GetValue<int>("progression", 0), 7);
    // The literal 7 is a C++ int, yet the message names the stored type, Int64.
    EXPECT_TRUE(warned("AccountManager.SetValue type mis-match: existing=Document, new=Int64"));
}

// Writing an empty document acts as a deletion. The key is recorded even where nothing was stored,
// as with "event".
TEST_F(StoreTest, AnEmptyDocumentIsNeverStored) {
    store.SetValue("event", Document(), nullptr);
    EXPECT_FALSE(store.Account().doc().contains("event"));
    EXPECT_EQ(store.Unsynced(), (Strings{"event", "_lut"}));

    store.SetValue("funds", Document(), nullptr);  // replaces the document by nothing
    EXPECT_FALSE(store.Account().doc().contains("funds"));
    // The list was not emptied between the two writes. "_lut" keeps its place from the first one,
    // because a key already listed is neither added again nor moved to the end.
    EXPECT_EQ(store.Unsynced(), (Strings{"event", "_lut", "funds.gold", "funds.brainpower", "funds"}));
}

TEST_F(StoreTest, WritingThroughAScalarReplacesItByADocument) {
    store.SetValue("progression", "abc", nullptr);
    store._clearUnsynced();
    warnings.clear();
    // This deletion leaves the scalar alone but still stamps the time, which is why "_lut" stands
    // first in the list checked below.
    store.SetValue("progression.level.x", nullptr, nullptr);  // nothing below a scalar to delete
    EXPECT_EQ(store.GetValue("progression"), Value("abc"));
    store.SetValue("progression.level", 3, nullptr);
    EXPECT_EQ(storedAccount().get("progression"), Value(Document{{"level", 3}}));
    EXPECT_EQ(store.Unsynced(), (Strings{"_lut", "progression", "progression.level"}));
    EXPECT_TRUE(warned("\"progression\" holds a String"));
    // The store's own step still refuses.
    Document tree{{"a", 1}};
    // Works on a local tree instead of the account. "a" holds 1, so "a.b" has no document to go
    // into and the step throws; the replacement seen above is therefore not made by _setValue
    // itself.
    EXPECT_THROW(store._setValue(tree, "", "a.b", 2), Pellix::TypeError);
}

// Removing "solo.a.b" empties "solo.a", which goes too, while "solo" stays because it still holds
// "c". Only when "c" goes does "solo" follow. The last check looks for "{}" in the raw text, so an
// empty document left anywhere in the file would fail it.
TEST_F(StoreTest, DeletingTheLastKeyRemovesEveryEmptyParent) {
    store.SetValue("solo.a.b", 1, nullptr);
    store.SetValue("solo.c", 2, nullptr);
    store.SetValue("solo.a.b", nullptr, nullptr);
    EXPECT_EQ(storedAccount().get("solo"), Value(Document{{"c", 2}}));
    store.SetValue("solo.c", nullptr, nullptr);
    EXPECT_FALSE(storedAccount().contains("solo"));
    EXPECT_EQ(file("Account")->find("{}"), std::string::npos);
}

TEST_F(StoreTest, ABatchIsOneWriteWithEveryWatcherTold) {
    std::vector<std::string> told;
    // An empty value or previous value prints as -1, which keeps it apart from the real 0 that the
    // default account holds for the level.
    store.watch<int>("progression.level", [&](const AccountModification<int>& m) {
        told.push_back(m.key + "=" + std::to_string(m.value.value_or(-1)) + "/" + std::to_string(m.prev.value_or(-1)) +
                       " " + std::string(m.context.text()));
    });
    store.watch<int>("funds.brainpower", [&](const AccountModification<int>& m) {
        told.push_back(m.key + "=" + std::to_string(m.value.value_or(-1)) + " " + std::string(m.context.text()));
        // Watchers run after every change of the batch is in place, and
        // nothing of it was saved on its own.
        EXPECT_EQ(store.GetValue<int>("progression.apex", 0), 8);
        EXPECT_FALSE(storedAccount().get("progression").asDocument().contains("apex"));
        // The level's own watcher has already run by now, yet the file still holds the old 0:
        // saving waits until the watchers are done.
        EXPECT_EQ(storedAccount().get("progression").asDocument().get("level"), Value(0));
    });
    store.SetValues({{"progression.level", 8, nullptr},
                     {"funds.brainpower", 12, "brainPower-level7"},
                     {"progression.apex", 8, nullptr}});
    EXPECT_EQ(told, (Strings{"progression.level=8/0 ", "funds.brainpower=12 brainPower-level7"}));
    const Document stored = storedAccount();
    EXPECT_EQ(stored.get("progression"), Value(Document{{"level", 8}, {"apex", 8}}));
    EXPECT_EQ(stored.get("funds").asDocument().get("brainpower"), Value(12));
    // Three changes share a single "_lut" at the end, and "progression.apex" is recorded although
    // nobody watches it.
    EXPECT_EQ(store.Unsynced(), (Strings{"progression.level", "funds.brainpower", "progression.apex", "_lut"}));
}

TEST_F(StoreTest, TypeClashesOnlyWarn) {
    struct Case {
        const char* key;
        Value first, second;
        bool warns;
    };
    // Each case has its own key, so its first write meets no earlier value. Here a string or bool
    // replaced by a number warns, while a stored number may turn into a string, a bool or another
    // kind of number silently.
    const Case cases[] = {
        {"a.s", "text", 5, true},  {"a.b", true, 1, true},     {"a.i", 5, 2.5, false},
        {"a.d", 2.5, "x", false},  {"a.n", 3, true, false},    {"a.t", "x", "y", false},
    };
    for (const Case& c : cases) {
        store.SetValue(c.key, c.first, nullptr);
        // Drops whatever the first write logged, so that only the second one is judged.
        warnings.clear();
        store.SetValue(c.key, c.second, nullptr);
        EXPECT_EQ(!warnings.empty(), c.warns) << c.key;
        EXPECT_EQ(store.GetValue(c.key), c.second) << c.key;
    }
}

TEST_F(StoreTest, IncrementStoresDoubles) {
    EXPECT_EQ(store.IncrementValue("funds.target_tip", 10, 0, nullptr), 10.0);
    EXPECT_TRUE(store.GetValue("funds.target_tip").isDouble());
    // The default account holds 210 gold as an integer: 210 + 10 gives 220.0. The sum is stored as
    // a double, so the file reads 220.0 and not 220.
    EXPECT_EQ(store.IncrementValue("funds.gold", 10, 0, nullptr), 220.0);
    EXPECT_EQ(store.GetValue("funds.gold"), Value(220.0));
    EXPECT_NE(file("Account")->find(R"("gold":220.0)"), std::string::npos);
    // 220 - 500 = -280: a caller that must not go below zero has to check for itself.
    EXPECT_EQ(store.IncrementValue("funds.gold", -500, 0, nullptr), -280.0);  // no floor
    EXPECT_EQ(store.IncrementValue("funds.multi_tip", 1, 5, nullptr), 6.0);   // default when absent
}

TEST_F(StoreTest, WarnsAboutWritesBeforeResolution) {
    // A second store is needed because the fixture's own is already marked resolved. Its warnings
    // land in the same list.
    AccountManager fresh;
    fresh.Init(accounttest::gameDefaults, false);
    EXPECT_TRUE(warnings.empty()) << "creating writes with CONTEXT_CREATE";
    fresh.SetValue("funds.gold", 5, nullptr);
    fresh.SetValue("fbreward", true, "FBLinkReward");
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "AccountManager.SetValue(funds.gold, 5) BEFORE ACCOUNT IS RESOLVED");
    EXPECT_EQ(warnings[1], "AccountManager.SetValue(fbreward, True) BEFORE ACCOUNT IS RESOLVED");
    EXPECT_EQ(fresh.GetValue<int>("funds.gold", 0), 5);  // written all the same
    fresh.LinkID(std::string("fb-1234567890"));
    ASSERT_EQ(warnings.size(), 3u);
    // The message carries a placeholder instead of the link ID, unlike the other keys, whose
    // values are printed.
    EXPECT_EQ(warnings[2], "AccountManager.SetValue(_lid, <link id>) BEFORE ACCOUNT IS RESOLVED");
}

TEST_F(StoreTest, TypedReadsConvertAndDefault) {
    store.SetValue("sales.saleStart.sku", 2.5, nullptr);
    store.SetValue("eventUserName", "12", nullptr);
    EXPECT_EQ(store.GetValue<int>("sales.saleStart.sku", 0), 2);
    // The int read above converted only its result; the stored 2.5 is untouched.
    EXPECT_EQ(store.GetValue<double>("sales.saleStart.sku", 0), 2.5);
    EXPECT_EQ(store.GetValue<int>("eventUserName", 0), 12);
    EXPECT_EQ(store.GetValue<int>("meta.starRating", -1), -1);
    EXPECT_EQ(store.GetValue("_lid", "none"), "none");
    EXPECT_EQ(store.GetValue<int>("funds", -3), -3) << "a document read as an int";
    AccountManager notLoaded;
    EXPECT_FALSE(notLoaded.IsLoaded());
    // A default covers a missing key or an unfit value, not a store that was never initialised:
    // that read throws.
    EXPECT_THROW(notLoaded.GetValue<int>("funds.gold", 0), Pellix::InvalidOperationError);
}

// ---- watches ----

TEST_F(StoreTest, WatchersHearExactlyTheirKey) {
    std::vector<AccountModification<int>> gold, funds;
    std::vector<AccountContext> contexts;
    store.watch<int>("funds.gold", [&](const AccountModification<int>& m) { gold.push_back(m); });
    store.watch<int>("funds", [&](const AccountModification<int>& m) { funds.push_back(m); });

    store.SetValue("funds.gold", 300, "purchase");
    store.IncrementValue("funds.gold", 0.5, 0, nullptr);  // 300.5 reads as 300 (halves to even)
    store.SetValue("funds.gold", nullptr, nullptr);
    store.SetValue("funds.brainpower", 4, nullptr);

    EXPECT_TRUE(funds.empty());
    ASSERT_EQ(gold.size(), 3u);
    EXPECT_EQ(gold[0].key, "funds.gold");
    EXPECT_EQ(gold[0].value, 300);
    EXPECT_EQ(gold[0].prev, 210);
    EXPECT_EQ(gold[0].context.text(), "purchase");
    EXPECT_EQ(gold[1].value, 300);
    // The previous value is the 300 from the first write and the new one is 300.5 rounded, so an
    // int watcher can be called with two equal numbers.
    EXPECT_EQ(gold[1].prev, 300);
    EXPECT_TRUE(gold[1].context.isNull());
    EXPECT_FALSE(gold[2].value.has_value());
    EXPECT_FALSE(gold[2].prev.has_value()) << "a deletion reports no previous value";
}

// Stopping twice has no further effect, and the second watch on the same key goes on: a counts the
// first write only, b counts both.
TEST_F(StoreTest, UnwatchRemovesOnlyThatWatch) {
    int a = 0, b = 0;
    Pellix::AccountWatcher wa = store.watch<int>("funds.gold", [&](const AccountModification<int>&) { ++a; });
    store.watch<int>("funds.gold", [&](const AccountModification<int>&) { ++b; });
    store.SetValue("funds.gold", 1, nullptr);
    wa.stop();
    wa.stop();
    store.SetValue("funds.gold", 2, nullptr);
    store.unwatch(Pellix::AccountWatcher{&store, "no.bus", wa.wrap});  // a key without a bus: nothing
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
}

TEST_F(StoreTest, CreateContextWritesNeitherNotifyNorSave) {
    int calls = 0;
    store.watch<int>("funds.gold", [&](const AccountModification<int>&) { ++calls; });
    const std::string before = *file("Account");
    store.SetValue("funds.gold", 99, AccountManager::CONTEXT_CREATE());
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(*file("Account"), before);
    // There is no "_lut" here: a creating write does not stamp the time either.
    EXPECT_EQ(store.Unsynced(), Strings{"funds.gold"});  // still recorded for the next send
    // A plain text that reads like the token is not the token.
    store.SetValue("funds.gold", 98, "CONTEXT_CREATE");
    EXPECT_EQ(calls, 1);
}

TEST_F(StoreTest, AWatcherThatThrowsStillLeavesTheChangeOnDisk) {
    store.watch<int>("funds.gold", [](const AccountModification<int>&) { throw std::runtime_error("boom"); });
    // The exception reaches the caller of SetValue, but only after the save, so the caller must
    // not take it as a sign that the write failed.
    EXPECT_THROW(store.SetValue("funds.gold", 7, nullptr), std::runtime_error);
    EXPECT_EQ(storedAccount().get("funds").asDocument().get("gold"), Value(7));
    // An int watcher of a value that does not fit an int hears an empty
    // value; the value is kept.
    std::optional<int> heard = 1;
    store.watch<int>("funds.brainpower", [&](const AccountModification<int>& m) { heard = m.value; });
    store.SetValue("funds.brainpower", std::int64_t{1} << 40, nullptr);
    EXPECT_EQ(heard, std::nullopt);
    EXPECT_EQ(storedAccount().get("funds").asDocument().get("brainpower"), Value(std::int64_t{1} << 40));
}

// ---- identifiers ----

TEST_F(StoreTest, LinkIDWriteDeletesEmptyAndUnresolvesNonEmpty) {
    EXPECT_FALSE(store.HasLinkID());
    store.LinkID(std::string("1234567890"));
    EXPECT_EQ(store.LinkID(), "1234567890");
    EXPECT_TRUE(store.HasLinkID());
    EXPECT_FALSE(store.IsResolved()) << "a new link must be resolved again";
    // Marked again so that the last check can show that removing a link, unlike setting one, keeps
    // the account resolved.
    store._markResolved();
    store.LinkID(std::string());
    EXPECT_FALSE(store.Account().doc().contains("_lid"));
    EXPECT_EQ(store.LinkID(), std::nullopt);
    EXPECT_TRUE(store.IsResolved());
    // A number under "_aid" reads as no identifier at all; it is not converted to text as a typed
    // read might do.
    store.SetValue("_aid", 5, nullptr);
    EXPECT_EQ(store.AccountID(), std::nullopt) << "not an identifier";
}
