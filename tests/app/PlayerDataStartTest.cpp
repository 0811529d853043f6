// The real game started on damaged player data: whatever the data folder
// holds, the game starts, keeps what it can read and sets aside what it
// cannot.

#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "content/LevelMgr.h"
#include "content/Region.h"
#include "core/Log.h"

#include <sys/inotify.h>
#include <unistd.h>

namespace fs = std::filesystem;
using apptest::freshDir;
using apptest::Game;
using apptest::readAll;

namespace {


// Binary mode keeps the bytes exactly as given. The temporary stream closes at the end of the
// statement, so the file is complete before a game is started on it.
void writeAll(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

// The files set aside in `dir` under `name` + ".unreadable-".
std::vector<std::string> setAside(const fs::path& dir, const std::string& name) {
    // Collects the contents, not the names, so a caller can compare them with the bytes it wrote.
    // Directory order is unspecified; the callers here expect no file or a single one.
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(name + ".unreadable-", 0) == 0) out.push_back(readAll(e.path()));
    return out;
}

// A fragment without braces or a trailing comma, so that each case can join its own members to it
// and close the object.
const std::string kIds = R"("_aid":"AAAAAAAAAAAAAAAAAAAAAA","_pid":"BBBBBBBBBBBBBBBBBBBBBB","_dob":1767225600)";

// Builds well-formed JSON of a chosen depth: nested(2, '{', '}', "1") gives {"a":{"a":1}} and
// nested(2, '[', ']', "1") gives [[1]]. An empty `inner` is valid for arrays but not for objects,
// whose innermost key would have no value.
std::string nested(int depth, char open, char close, const std::string& inner) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open == '{' ? "{\"a\":" : "[";
    s += inner;
    s += std::string(static_cast<size_t>(depth), close);
    return s;
}

} // namespace

TEST(PlayerDataStart, WrongTypedAccountValuesStillStartTheGameAndStayOnDisk) {
    struct Case {
        std::string values;  // the stored document beside the identifiers
        const char* key;     // a value that must still be stored as it was
        std::string stored;  // its JSON
    };
    // `key` is a dotted path, so "progression.level" means the member `level` inside
    // `progression`. Where `stored` is "null", the path is expected to hold nothing readable after
    // the start.
    const Case cases[] = {
        {R"("funds":"x")", "funds", R"("x")"},
        {R"("funds":5)", "funds", "5"},
        {R"("funds":{"gold":"x"},"progression":{"level":"abc"})", "progression.level", R"("abc")"},
        {R"("progression":{"level":1e300,"apex":3})", "progression.level", "1e300"},
        {R"("progression":{"level":{"x":1}})", "progression.level", R"({"x":1})"},
        {R"("progression":{"level":[1]})", "progression.level", "[1]"},
        {R"("settings":{"music":"loud","sound":[]})", "settings.music", R"("loud")"},
        // A number out of range: that value is unreadable (null), not the account.
        {R"("funds":{"gold":1e400,"brainpower":7})", "funds.brainpower", "7"},
        // The game's first write below it replaces what it could not read.
        {R"("progression":"abc")", "progression.level", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values);
        const fs::path data = freshDir("wrongtype");
        writeAll(data / "Account", "{" + kIds + "," + c.values + "}");
        // The game lives for one turn of the loop and is gone before the next case gets its
        // folder.
        Game g(data);
        g.load();
        EXPECT_TRUE(g.loading().Completed()) << g.loading().Error();
        EXPECT_TRUE(g.canvasState() == "Puzzle" || g.canvasState() == "Title") << g.canvasState();
        // One bad value must not cost the player the whole account, so the file has to stay in
        // place.
        EXPECT_TRUE(setAside(data, "Account").empty());
        const std::string text = readAll(data / "Account");
        Pellix::Dict stored(text);
        EXPECT_EQ(stored.getValue("_aid"), Pellix::Value("AAAAAAAAAAAAAAAAAAAAAA")) << text;
        // The expected JSON is wrapped in an object to go through the same parser as the file.
        // Values are compared this way and not their spelling, so a number may be written back in
        // another form.
        EXPECT_EQ(stored.getValue(c.key), Pellix::Dict("{\"v\":" + c.stored + "}").getValue("v")) << text;
    }
}

TEST(PlayerDataStart, AVictoryOverAWrongTypedParentRepairsItInOneWrite) {
    const fs::path data = freshDir("repair");
    writeAll(data / "Account", "{" + kIds + R"(,"funds":"x","progression":"abc"})");
    Game g(data);
    g.load();
    // Progress that cannot be read counts as none, so the game opens on a board as it does for a
    // new player.
    ASSERT_EQ(g.canvasState(), "Puzzle");
    g.app().PlayerProgression.VictoryCondition("Campaign");
    g.driver->seconds(1);
    // Read from disk and not from the running game: level, apex and brain power must have replaced
    // the two strings in the file itself.
    Pellix::Dict stored(readAll(data / "Account"));
    EXPECT_EQ(stored.getValue<int>("progression.level", -1), 1);
    EXPECT_EQ(stored.getValue<int>("progression.apex", -1), 1);
    EXPECT_GT(stored.getValue<int>("funds.brainpower", 0), 0);
}

TEST(PlayerDataStart, AVictoryIsOneWriteOfTheAccount) {
    // The last level of the first region: apex, level, brain power and the
    // region's gift all change.
    const fs::path data = freshDir("victory");
    Game g(data);
    g.load();
    LevelMgr& levels = g.app().LevelMgr;
    const Region& first = levels.GetRegion("Campaign", 0);
    // Levels are numbered through the whole campaign. A region with firstLevel 10 and 5 levels
    // ends at 10 + 5 - 1 = 14.
    const int last = first.firstLevel + static_cast<int>(first.levels.size()) - 1;
    g.app().Account().SetValues({{"progression.level", last, nullptr}, {"progression.apex", last, nullptr}});
    // The state on disk just before the victory, against which the rewards are measured below.
    const Pellix::Dict before(readAll(data / "Account"));

    // Opened after SetValues, so the write made by the setup is not counted. Non-blocking, so the
    // read loop ends once the queue is empty instead of waiting for more.
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, data.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE), 0);
    // No frame is run between this call and the reading of the events, so the account must be on
    // disk by the time it returns.
    g.app().PlayerProgression.Campaign.OnVictory(levels);
    int accountWrites = 0;
    // The buffer is read as inotify_event records, so it must have their alignment.
    alignas(inotify_event) char buf[8192];
    for (ssize_t n; (n = ::read(watch, buf, sizeof buf)) > 0;)
        for (char* p = buf; p < buf + n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(p);
            // A file renamed into place is reported as IN_MOVED_TO, and that is what counts as one
            // write. Close events arrive as well but are passed over, so a temporary file being
            // written is not counted.
            if ((e->mask & IN_MOVED_TO) && e->len && std::string(e->name) == "Account") ++accountWrites;
            // Records vary in size: `len` covers the name with its padding, so header plus `len`
            // leads to the next one.
            p += sizeof(inotify_event) + e->len;
        }
    ::close(watch);
    EXPECT_EQ(accountWrites, 1);

    const Pellix::Dict after(readAll(data / "Account"));
    // Winning level `last` moves both values on by one, which takes the player into the next
    // region.
    EXPECT_EQ(after.getValue<int>("progression.apex", -1), last + 1);
    EXPECT_EQ(after.getValue<int>("progression.level", -1), last + 1);
    EXPECT_GT(after.getValue<int>("funds.brainpower", 0), before.getValue<int>("funds.brainpower", 0));
    if (first.gift.key != "gold") {
        const std::string fund = "funds." + first.gift.key;
        EXPECT_EQ(after.getValue<int>(fund, 0), before.getValue<int>(fund, 0) + first.gift.val);
    }
}

TEST(PlayerDataStart, UnreadableFilesAreSetAsideAndTheGameStarts) {
    struct Case {
        const char* file;
        std::string bytes;
    };
    // Some of these are not JSON at all, while others, such as 42 or [1,2,3], parse but are not
    // what the file should hold. The deep ones are properly closed, so it is their depth that is
    // put to the test.
    const Case cases[] = {
        {"Account", "[1,2,3]"},
        {"Account", "42"},
        {"Account", "{" + kIds + ",\"eventUserName\":\"\xC3\x28\"}"},  // invalid UTF-8
        {"Account", "{" + kIds + ",\"deep\":" + nested(59000, '[', ']', "1") + "}"},
        {"Account", "{" + kIds + ",\"deep\":" + nested(100000, '{', '}', "1") + "}"},
        {"Unsynced", "{\"a\":1}"},
        {"Unsynced", "[\"funds.gold\",[1]]"},
        {"Unsynced", nested(100000, '{', '}', "1")},
        {"InProgress", "[\"x\"]"},
        {"InProgress", "{\"a\":" + nested(600, '[', ']', "") + "}"},
    };
    for (const Case& c : cases) {
        // The label is cut to 60 bytes because the deepest cases run to 600,001: 100,000 openings
        // of five characters, the inner 1 and as many closing braces.
        SCOPED_TRACE(std::string(c.file) + " " + c.bytes.substr(0, 60));
        const fs::path data = freshDir("unreadable");
        writeAll(data / c.file, c.bytes);
        Game g(data);
        g.load();
        EXPECT_TRUE(g.loading().Completed()) << g.loading().Error();
        // Comparing with a one-element list checks two things at once: exactly one file was set
        // aside, and its bytes are unchanged.
        EXPECT_EQ(setAside(data, c.file), std::vector<std::string>{c.bytes}) << "kept byte for byte";
        // Checked for every case: whichever file was damaged, the start must leave an account that
        // can be parsed and is not empty.
        Pellix::Dict stored(readAll(data / "Account"));
        EXPECT_FALSE(stored.isEmpty()) << "a readable account";
    }
}
