/*
 * Runs AccountManager::Init against what it may find in the data folder: nothing, a stored
 * account, an old link id file, unreadable or wrongly shaped files, and values of the wrong type.
 * The fixture can register watches before Init, counts the reset and resolved events, and reads
 * the stored list back. Tests that need earlier state write the files or let a first manager
 * create them, then start a fresh manager and compare its memory, its files or its notifications.
 * Tests that loop over cases empty the folder before each one, so that no case sees the files of
 * another.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "AccountTestSupport.h"
#include "account/AccountManager.h"
#include "core/Convert.h"
#include "core/Errors.h"

using Pellix::AccountManager;
using Pellix::AccountModification;
using Pellix::Convert;
using Pellix::Document;
using Pellix::Value;
using Strings = std::vector<std::string>;

namespace {

class InitTest : public accounttest::AccountTest {
protected:
    // Watches that record what Init tells them, registered before Init as the
    // game does.
    struct Heard {
        std::string key;
        std::optional<int> value, prev;
        std::string context;
        bool isCreate, isLoad;
    };
    // Call it before Init, or the notifications Init sends are missed. All callbacks write into
    // the fixture, so listening to two managers in one test would mix their results.
    void listen(AccountManager& m, const std::vector<std::string>& keys) {
        for (const std::string& k : keys)
            m.watch<int>(k, [this](const AccountModification<int>& mod) {
                // The text alone does not prove the cause, since a plain string may be spelled
                // like a token; is() checks for the token itself.
                heard.push_back({mod.key, mod.value, mod.prev, std::string(mod.context.text()),
                                 mod.context.is(AccountManager::CONTEXT_CREATE()),
                                 mod.context.is(AccountManager::CONTEXT_LOAD())});
            });
        m.accountResetEvent.on([this](AccountManager* const&) { ++resets; });
        m.accountResolvedEvent.on([this](AccountManager* const&) { ++resolved; });
    }
    // The file must exist by now, because the optional is dereferenced untested.
    Strings storedUnsynced() const {
        return Convert::fromJsonArray<std::string>(Convert::jsonDecode(*file("Unsynced")));
    }

    std::vector<Heard> heard;
    int resets = 0, resolved = 0;
};

// The order counts, since the tests compare whole lists: a parent comes before its children, and
// the underscore keys come last. "_lut" is absent because creating an account does not record it;
// tests that expect it append it.
const Strings kCreatedKeys = {"funds",    "funds.gold",     "funds.brainpower", "progression",
                              "progression.level", "settings", "settings.music", "settings.sound",
                              "_dob",     "_aid",           "_pid"};

} // namespace

TEST_F(InitTest, CreatesANewAccountAndTellsTheWatchers) {
    AccountManager m;
    listen(m, {"funds.gold", "funds.random_tip", "progression.level"});
    m.Init(accounttest::gameDefaults, false);

    EXPECT_TRUE(m.IsLoaded());
    EXPECT_FALSE(m.IsResolved());
    EXPECT_EQ(m.Unsynced(), kCreatedKeys);
    const Document& doc = m.Account().doc();
    EXPECT_EQ(doc.get("funds"), Value(Document{{"gold", 210}, {"brainpower", 0}}));
    EXPECT_EQ(doc.get("settings"), Value(Document{{"music", 1}, {"sound", 1}}));
    EXPECT_EQ(doc.get("_dob"), Value(static_cast<std::int64_t>(kNow)));
    EXPECT_FALSE(doc.contains("_lut")) << "a new document is not a change";
    // An ASSERT, because the size check below dereferences the id.
    ASSERT_TRUE(m.AccountID() && m.PublicID());
    EXPECT_EQ(m.AccountID()->size(), 22u);
    EXPECT_NE(m.AccountID(), m.PublicID());

    // No save is called in this test, so Init itself must have written all three files.
    EXPECT_EQ(Convert::jsonDecode(*file("Account")), Value(doc));
    EXPECT_EQ(storedUnsynced(), kCreatedKeys);
    EXPECT_EQ(file("InProgress"), "{}");

    // The two watched keys with values, in watch order; the absent one is skipped.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].key, "funds.gold");
    EXPECT_EQ(heard[0].value, 210);
    EXPECT_FALSE(heard[0].prev.has_value());
    EXPECT_TRUE(heard[0].isCreate);
    EXPECT_EQ(heard[0].context, "CONTEXT_CREATE");
    EXPECT_EQ(heard[1].key, "progression.level");
    EXPECT_EQ(resets, 1);
    // A plain Init announces a reset but leaves the account unresolved.
    EXPECT_EQ(resolved, 0);
}

TEST_F(InitTest, LoadsTheStoredAccountWithoutRewritingIt) {
    std::string aid;
    {
        AccountManager first;
        first.Init(accounttest::gameDefaults, false);
        first.SetValue("funds.gold", 500, "purchase");
        first.InProgress().set("funds.gold", 400);
        first._saveInProgress();
        aid = *first.AccountID();
    }
    // Lets background file work finish before the two snapshots are taken.
    engine::AtomicFile::syncAll();
    const auto account = file("Account"), unsynced = file("Unsynced");
    // With the clock moved on, a rewrite that stamped the current time would show up in the byte
    // comparison below.
    clock.advance(100);

    AccountManager m;
    listen(m, {"funds.gold", "funds.random_tip"});
    m.Init(accounttest::gameDefaults, false);
    EXPECT_EQ(m.AccountID(), aid);
    EXPECT_EQ(m.GetValue<int>("funds.gold", 0), 500);
    // "funds.gold" is already listed from the creation, so changing it to 500 adds only "_lut".
    Strings expected = kCreatedKeys;
    expected.push_back("_lut");
    EXPECT_EQ(m.Unsynced(), expected);
    // The dotted name is one flat key here, not a path into a "funds" object, and its 400 stays
    // apart from the 500 in the account.
    EXPECT_EQ(m.InProgress().doc(), (Document{{"funds.gold", 400}}));
    EXPECT_EQ(file("Account"), account);
    EXPECT_EQ(file("Unsynced"), unsynced);

    // "funds.random_tip" has no stored value, so its watcher hears nothing. The one call carries
    // no previous value, because loading is not a change from something.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].value, 500);
    EXPECT_FALSE(heard[0].prev.has_value());
    EXPECT_TRUE(heard[0].isLoad);
    EXPECT_EQ(resets, 1);
    EXPECT_FALSE(m.IsResolved());
}

TEST_F(InitTest, ResetStartsOverResolved) {
    std::string aid;
    {
        AccountManager first;
        first.Init(accounttest::gameDefaults, false);
        first.SetValue("meta.starRating", 5, nullptr);
        first.InProgress().set("funds.gold", 400);
        first._saveInProgress();
        aid = *first.AccountID();
    }
    AccountManager m;
    listen(m, {"funds.gold"});
    m.Init(accounttest::gameDefaults, true);
    EXPECT_NE(m.AccountID(), aid);
    EXPECT_TRUE(m.GetValue("meta.starRating").isNull());
    // The list starts over with the account: "meta.starRating", changed before the reset, is not
    // carried into it.
    Strings expected = kCreatedKeys;
    expected.push_back("_lut");  // a reset is a change
    EXPECT_EQ(m.Unsynced(), expected);
    EXPECT_EQ(storedUnsynced(), expected);
    EXPECT_TRUE(m.InProgress().isEmpty());
    EXPECT_EQ(file("InProgress"), "{}");
    EXPECT_TRUE(m.IsResolved());
    // The account is already resolved and nothing is in progress, so the call returns false.
    EXPECT_FALSE(m.ResolveInProgress());
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(resolved, 1);
    ASSERT_EQ(heard.size(), 1u);
    // A reset reaches the watchers as a creation, not as a load, although an account was on disk.
    EXPECT_TRUE(heard[0].isCreate);
}

TEST_F(InitTest, LegacyLinkIDFile) {
    struct Case {
        const char* text;
        bool reset;
        std::optional<std::string> linkID;
    };
    // Five characters against four mark the shortest id that is accepted.
    const Case cases[] = {
        {"1234567890", false, "1234567890"},
        {"12345", false, "12345"},
        {"1234", false, std::nullopt},       // too short: ignored
        {"1234567890", true, std::nullopt},  // a reset forgets it
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(_dir);
        std::filesystem::create_directories(_dir);
        writeFile("LinkID", c.text);
        AccountManager m;
        std::vector<std::string> contexts;
        m.watch<std::string>("_lid", [&](const AccountModification<std::string>& mod) {
            contexts.emplace_back(mod.context.text());
        });
        m.Init(accounttest::gameDefaults, c.reset);
        EXPECT_EQ(m.LinkID(), c.linkID) << c.text;
        // The old file is gone in each case, also when its id was too short or was dropped by a
        // reset.
        EXPECT_FALSE(file("LinkID").has_value()) << c.text;
        if (c.linkID) {
            // Comparing the whole list also shows that the watcher was told exactly once.
            EXPECT_EQ(contexts, Strings{"linkid-upgrade-v2"});
            // The old file no longer exists, so this second manager can have the id only from the
            // stored account.
            AccountManager reloaded;
            reloaded.Init(accounttest::gameDefaults, false);
            EXPECT_EQ(reloaded.LinkID(), c.linkID) << "kept in the stored document";
        }
    }
}

// An "Account" file that exists but holds no readable account is kept under
// a new name before a new account replaces it.
TEST_F(InitTest, AnUnreadableAccountIsMovedAsideNotDestroyed) {
    // An object cut off in the middle, blanks, an empty file, an array where an object is needed,
    // and bytes that are not UTF-8. The last one must stay last: the end of the test looks for it
    // again as contents[4].
    const std::string contents[] = {"{\"funds\":{\"gold\":9", "   \n", "", "[{\"a\":1}]", "\xff\xfe\x01garbage"};
    for (const std::string& bytes : contents) {
        std::filesystem::remove_all(_dir);
        std::filesystem::create_directories(_dir);
        warnings.clear();
        writeFile("Account", bytes);
        writeFile("Unsynced", R"(["funds.gold"])");

        AccountManager m;
        m.Init(accounttest::gameDefaults, false);

        // The name ends in the clock's seconds, which stand still during the test, so it can be
        // written out here.
        const std::string aside = "Account.unreadable-1767225600";
        EXPECT_EQ(file(aside), bytes);
        EXPECT_TRUE(warned("moved to \"" + aside + "\""));
        // The 210 comes from the defaults; the 9 in the cut-off text of the first case must not be
        // rescued.
        EXPECT_EQ(m.GetValue<int>("funds.gold", 0), 210) << "a valid new account";
        // Creation appends to the list that was found, so the old entry stays in front. A list
        // started afresh would begin with "funds".
        EXPECT_EQ(m.Unsynced().front(), "funds.gold") << "the old list is kept";
        EXPECT_EQ(Convert::jsonDecode(*file("Account")), Value(m.Account().doc()));
    }
    // A second one in the same second does not overwrite the first.
    writeFile("Account", "second");
    // The folder still holds the file set aside by the last loop case, so the plain name is taken
    // and this one gets "-2".
    AccountManager again;
    again.Init(accounttest::gameDefaults, false);
    EXPECT_EQ(file("Account.unreadable-1767225600-2"), "second");
    EXPECT_EQ(file("Account.unreadable-1767225600"), contents[4]);
}

TEST_F(InitTest, AFileOfTheWrongShapeIsSetAsideAndStartedOver) {
    struct Case {
        const char* file;
        std::string bytes;
    };
    // 100,000 nested arrays, despite the name, and below the same depth in objects. A parser that
    // recursed without a limit would exhaust its stack on either, so Init must turn them down as
    // unreadable and go on.
    const std::string deepObject = std::string(100000, '[') + std::string(100000, ']');
    std::string deepDoc;
    for (int i = 0; i < 100000; ++i) deepDoc += "{\"a\":";
    deepDoc += "1" + std::string(100000, '}');
    // Some texts are valid JSON with the wrong root or element type, some are broken, and some are
    // nested too deeply. Each of the three files must be handled the same way on its own, while
    // the other two are absent.
    const Case cases[] = {
        {"Account", R"(["a","b"])"},
        {"Account", R"("just text")"},
        {"Account", "{\"funds\":{\"gold\":1},\"eventUserName\":\"caf\xe9\"}"},  // Latin-1, not UTF-8
        {"Account", "{\"a\":" + std::string(59000, '[') + std::string(59000, ']') + "}"},
        {"Account", deepDoc},
        {"Unsynced", R"({"a":1})"},
        {"Unsynced", R"(["funds.gold",5,null])"},
        {"Unsynced", R"(["a",)"},
        {"Unsynced", deepObject},
        {"Unsynced", "[" + deepDoc + "]"},
        {"InProgress", R"(["x"])"},
        {"InProgress", "nope"},
        {"InProgress", deepDoc},
    };
    for (const Case& c : cases) {
        // Cut to 40 characters, since the deepest document is 600,001 bytes long and would flood a
        // failure message.
        SCOPED_TRACE(std::string(c.file) + ": " + c.bytes.substr(0, 40));
        std::filesystem::remove_all(_dir);
        std::filesystem::create_directories(_dir);
        warnings.clear();
        writeFile(c.file, c.bytes);
        AccountManager m;
        m.Init(accounttest::gameDefaults, false);
        const std::string aside = std::string(c.file) + ".unreadable-1767225600";
        EXPECT_EQ(file(aside), c.bytes) << "set aside byte for byte";
        EXPECT_TRUE(warned("moved to \"" + aside + "\""));
        EXPECT_EQ(m.GetValue<int>("funds.gold", 0), 210) << "a game that starts";
        EXPECT_TRUE(m.InProgress().doc().size() == 0);
        // An ASSERT, because the next line dereferences the file's text.
        ASSERT_TRUE(file(c.file));
        EXPECT_LT(file(c.file)->size(), 1000u) << "started over";
    }
}

// Blank text counts as an empty list in these two files and leaves no copy behind, whereas a blank
// "Account" file is moved aside.
TEST_F(InitTest, BlankListsStartEmpty) {
    writeFile("Unsynced", "  \n");
    writeFile("InProgress", "");
    AccountManager m;
    m.Init(accounttest::gameDefaults, false);
    EXPECT_EQ(m.Unsynced(), kCreatedKeys);
    EXPECT_TRUE(m.InProgress().isEmpty());
    EXPECT_EQ(file("InProgress"), "{}");
    EXPECT_FALSE(file("Unsynced.unreadable-1767225600")) << "nothing to keep";
}

TEST_F(InitTest, WrongTypedValuesLoadAsTheyAreAndReadAsDefaults) {
    struct Case {
        const char* account;  // the stored document
        const char* key;      // read as an int with the default -7
        int expect;
        const char* warnsAbout;  // the key a warning names ("" for none)
    };
    // The warning names the value that stopped the read: "funds" when the parent is no object, the
    // full key when the leaf does not fit. 1e300 is a valid double but no int, and 1e400 exceeds
    // even a double. In the last case the test reads only "funds.brainpower", yet the warning is
    // about "funds.gold", so it does not depend on reading that key.
    const Case cases[] = {
        {R"({"funds":"x"})", "funds.gold", -7, "funds"},
        {R"({"funds":5})", "funds.gold", -7, "funds"},
        {R"({"progression":"abc"})", "progression.level", -7, "progression"},
        {R"({"progression":{"level":"abc"}})", "progression.level", -7, "progression.level"},
        {R"({"progression":{"level":1e300}})", "progression.level", -7, "progression.level"},
        {R"({"progression":{"level":{"a":1}}})", "progression.level", -7, "progression.level"},
        {R"({"progression":{"level":[1]}})", "progression.level", -7, "progression.level"},
        {R"({"progression":{"level":12}})", "progression.level", 12, ""},
        {R"({"funds":{"gold":1e400,"brainpower":3}})", "funds.gold", -7, "funds.gold"},
        {R"({"funds":{"gold":1e400,"brainpower":3}})", "funds.brainpower", 3, "funds.gold"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.account) + " " + c.key);
        std::filesystem::remove_all(_dir);
        std::filesystem::create_directories(_dir);
        warnings.clear();
        writeFile("Account", c.account);
        AccountManager m;
        m.Init(accounttest::gameDefaults, false);
        EXPECT_EQ(m.GetValue<int>(c.key, -7), c.expect);
        // Read a second time on purpose: the result must repeat, while the count below still
        // allows only one warning.
        EXPECT_EQ(m.GetValue<int>(c.key, -7), c.expect);
        EXPECT_EQ(file("Account"), c.account) << "the stored document stays as it is";
        // The document itself is an object, so wrong values inside it are no reason to set the
        // file aside.
        EXPECT_FALSE(file("Account.unreadable-1767225600"));
        int naming = 0;
        // The quotes belong to the search: without them, "funds" would also be found in a warning
        // about "funds.gold".
        for (const std::string& w : warnings) naming += w.find(std::string("\"") + c.warnsAbout + "\"") != std::string::npos;
        EXPECT_EQ(naming, *c.warnsAbout ? 1 : 0) << "one line naming the key";
    }
}

TEST_F(InitTest, WrongTypedIdentifiersAndWatchedValuesDoNotStopTheStart) {
    writeFile("Account", R"({"_aid":5,"_pid":{"x":1},"funds":{"gold":"lots"}})");
    AccountManager m;
    listen(m, {"funds.gold"});
    m.Init(accounttest::gameDefaults, false);
    // A number is not turned into the text "5"; the id reads as absent, and Init still completes.
    EXPECT_EQ(m.AccountID(), std::nullopt);
    EXPECT_EQ(m.PublicID(), std::nullopt);
    // The key exists, so its watcher is called even though "lots" is no int; a key that is absent
    // altogether is skipped.
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].value, std::nullopt) << "a watcher hears an empty value";
    EXPECT_TRUE(warned("\"funds.gold\""));
    EXPECT_TRUE(warned("\"_aid\""));
}
