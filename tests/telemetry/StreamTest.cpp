/*
 * Runs whole records through a configured Stream and reads them back from disk. Writing wraps the
 * message and the caller's fields in an envelope with fresh metadata and appends one JSON line to
 * the events or the logs chunk file. The tests then parse those lines, or compare their exact
 * bytes, and follow the files as flushing, idling and disposing hand them to the two send queues.
 * The fixture replaces the clock and the metadata sources, so a test can change the account, the
 * country or the time between two writes. Configure must come before the first write.
 */
#include "telemetry/Stream.h"

#include <gtest/gtest.h>

#include "TelemetryTestSupport.h"
#include "tests/support/TempDir.h"
#include "core/Convert.h"
#include "core/Errors.h"
#include "engine/time/Clock.h"

using namespace Pellix::LogStream;
using nlohmann::ordered_json;
using telemetry_test::readAll;
using telemetry_test::splitLines;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t T0 = 1767225600;

// Keys in stored order; ordered_json keeps insertion order, where plain json would sort them and
// hide a wrong order.
std::vector<std::string> keysOf(const ordered_json& obj)
{
    std::vector<std::string> keys;
    for (auto it = obj.begin(); it != obj.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

class StreamTest : public ::testing::Test {
protected:
    // The quarter second shows that timestamps drop the fraction, and lets half a second pass
    // without reaching the next whole one.
    engine::ManualClock clock{static_cast<double>(T0) + 0.25};
    engine::ScopedClock scoped{clock};
    engine::testing::TempDir dir{"telemetry"};
    // Read by the metadata callbacks through this, so assigning a new value affects the next
    // record. Declared before the stream, so both strings outlive it.
    std::string accountId = "acc-1";
    std::string country = "US";
    Stream stream;

    void SetUp() override
    {
        stream.SetMetaDataSources({
            .deviceId = [] { return std::string("dev-1"); },
            .accountId = [this] { return accountId; },
            .linkId = [] { return std::string("link-1"); },
            .platformName = [] { return std::string("LinuxPlayer"); },
            .clientVersion = [] { return 53; },
            .countryCode = [this] { return country; },
        });
        stream.Configure("http://127.0.0.1:1/log", dir.path());
    }

    // Every record of a basename on disk, oldest first, each line parsed.
    std::vector<ordered_json> records(const std::string& basename)
    {
        // Works without a flush because a written record is already in the file, even while the
        // writer still holds it open. The order across files comes from the sorted paths, within a
        // file from the lines.
        std::vector<ordered_json> out;
        for (const std::string& f : ChunkFileSystem::GetChunkFilepaths(dir.path(), basename)) {
            const std::string text = readAll(f);
            EXPECT_TRUE(text.empty() || text.back() == '\n') << f;
            for (const std::string& line : splitLines(text))
                out.push_back(ordered_json::parse(line));
        }
        return out;
    }
};

} // namespace

TEST_F(StreamTest, EventRecordHasTheEnvelopeAndTheMetadataInOrder)
{
    stream.WriteEvent("SessionStart", nullptr);
    stream.WriteEvent("FoundWord", {{"BoardID", "b1"}, {"LevelID", 7}, {"IsBonus", false},
                                    {"Playlist", nullptr}, {"Extra", Pellix::Document{{"x", 1.5}}}});

    const std::vector<ordered_json> recs = records("events");
    ASSERT_EQ(recs.size(), 2u);
    const ordered_json& rec = recs[0];
    EXPECT_EQ(keysOf(rec), (std::vector<std::string>{"msg", "method", "app", "meta"}));
    EXPECT_EQ(rec["msg"], "SessionStart");
    EXPECT_EQ(rec["method"], "event");
    EXPECT_EQ(rec["app"], "client");
    const std::vector<std::string> standard{"@device_id", "@account_id", "@link_id", "@timestamp", "@boot_id",
                                            "@foreground_id", "@platform", "@version", "@country"};
    EXPECT_EQ(keysOf(rec["meta"]), standard);
    EXPECT_EQ(rec["meta"], (ordered_json{{"@device_id", "dev-1"}, {"@account_id", "acc-1"}, {"@link_id", "link-1"},
                                         {"@timestamp", T0}, {"@boot_id", stream.BootID()},
                                         {"@foreground_id", stream.ForegroundID()}, {"@platform", "linux"},
                                         {"@version", 53}, {"@country", "US"}}));
    // Needed besides the comparison above, since nlohmann treats 5 and 5.0 as equal and a
    // floating-point timestamp would pass there.
    EXPECT_TRUE(rec["meta"]["@timestamp"].is_number_integer());

    std::vector<std::string> withFields = standard;
    for (const char* k : {"BoardID", "LevelID", "IsBonus", "Playlist", "Extra"})
        withFields.push_back(k);
    EXPECT_EQ(keysOf(recs[1]["meta"]), withFields) << "the caller's fields follow, in the caller's order";
    EXPECT_EQ(recs[1]["meta"]["Extra"]["x"], 1.5);
    EXPECT_TRUE(recs[1]["meta"]["Playlist"].is_null());
    EXPECT_TRUE(records("logs").empty());
}

TEST_F(StreamTest, LineIsTheGamesCompactJsonOfTheRecord)
{
    // Text with quotes, control characters and non-ASCII letters, doubles,
    // arrays and nested documents: the line is exactly what the game's JSON
    // writer makes of the record, plus "\n".
    const std::string word = "M\xC3\x9CHLE \"q\" \\ \t\x01";
    const Pellix::Document fields{{"Word", word}, {"n", -3}, {"d", 215.0},
                                  {"a", Pellix::Value(ordered_json::array({1, "x"}))},
                                  {"doc", Pellix::Document{{"k", nullptr}, {"b", true}}}};
    stream.WriteLog("board \xE6\xBC\xA2", "clientLog", fields);

    Pellix::Document meta{{"@device_id", "dev-1"}, {"@account_id", "acc-1"}, {"@link_id", "link-1"},
                          {"@timestamp", T0}, {"@boot_id", stream.BootID()},
                          {"@foreground_id", stream.ForegroundID()}, {"@platform", "linux"},
                          {"@version", 53}, {"@country", "US"}};
    for (const Pellix::Member& m : fields)
        meta.set(m.key, m.value);
    const Pellix::Document record{{"msg", "board \xE6\xBC\xA2"}, {"method", "clientLog"}, {"app", "client"},
                                  {"meta", meta}};
    const std::string expected = Pellix::Convert::jsonEncode(record) + "\n";
    EXPECT_EQ(readAll(stream.LogChunkFileSystem().Writer().Filepath()), expected);
    // The expected text comes from the same encoder, so equality alone would not notice a double
    // written as 215; this does.
    EXPECT_NE(expected.find("215.0"), std::string::npos);
    // Counts bytes and not characters, newline included: the Ü in the word adds two.
    EXPECT_EQ(stream.LogChunkFileSystem().Writer().BytesWritten(), static_cast<std::int64_t>(expected.size()));
}

TEST_F(StreamTest, NoCountryKeyWhenTheLocaleHasNone)
{
    country = "";
    stream.WriteLog("hello", "clientLog", nullptr);
    const std::vector<ordered_json> recs = records("logs");
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0]["method"], "clientLog");
    // Nine standard keys less the country: the key is left out altogether instead of being written
    // empty.
    EXPECT_EQ(recs[0]["meta"].size(), 8u);
    EXPECT_FALSE(recs[0]["meta"].contains("@country"));
}

TEST_F(StreamTest, ValuesAreReadWhenEachRecordIsWritten)
{
    stream.WriteEvent("A");
    // From T0 + 0.25 to T0 + 0.75, which still gives T0; the next half second reaches T0 + 1.25
    // and so T0 + 1.
    clock.advance(0.5); // same second
    accountId = "acc-2";
    stream.WriteEvent("B");
    clock.advance(0.5);
    stream.WriteEvent("C");

    const std::vector<ordered_json> recs = records("events");
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0]["meta"]["@timestamp"], recs[1]["meta"]["@timestamp"]);
    EXPECT_EQ(recs[2]["meta"]["@timestamp"], T0 + 1);
    EXPECT_EQ(recs[0]["meta"]["@account_id"], "acc-1");
    EXPECT_EQ(recs[1]["meta"]["@account_id"], "acc-2");
}

TEST_F(StreamTest, ForegroundIdRotatesBootIdStays)
{
    const std::string boot = stream.BootID();
    const std::string fg1 = stream.ForegroundID();
    EXPECT_EQ(boot.size(), 22u);
    EXPECT_EQ(fg1.size(), 22u);
    EXPECT_NE(boot, fg1);
    stream.WriteEvent("SessionEnd");
    // Only records written from here on carry the new id; the line already on disk keeps fg1.
    stream.RotateForegroundID();
    stream.WriteEvent("SessionStart");

    const std::vector<ordered_json> recs = records("events");
    ASSERT_EQ(recs.size(), 2u);
    EXPECT_EQ(recs[0]["meta"]["@foreground_id"], fg1);
    EXPECT_EQ(recs[1]["meta"]["@foreground_id"], stream.ForegroundID());
    EXPECT_NE(stream.ForegroundID(), fg1);
    EXPECT_EQ(recs[0]["meta"]["@boot_id"], boot);
    EXPECT_EQ(recs[1]["meta"]["@boot_id"], boot);

    Stream another;
    EXPECT_NE(another.BootID(), boot) << "one boot id per launch";
    EXPECT_TRUE(another.ForegroundID().empty()) << "drawn at Configure";
}

TEST_F(StreamTest, SecondConfigureChangesNothing)
{
    engine::testing::TempDir other("telemetry");
    const std::string fg = stream.ForegroundID();
    // Ignored as a whole: the id, both endpoints and the folder keep their first values, and the
    // new folder does not even get an empty file.
    stream.Configure("http://127.0.0.1:2/other", other.path());
    EXPECT_EQ(stream.ForegroundID(), fg);
    EXPECT_EQ(stream.EventsChunkFileSystem().Endpoint(), "http://127.0.0.1:1/log");
    EXPECT_EQ(stream.LogChunkFileSystem().Endpoint(), "http://127.0.0.1:1/log");
    stream.WriteEvent("X");
    EXPECT_EQ(records("events").size(), 1u);
    EXPECT_TRUE(fs::is_empty(other.path()));
}

TEST_F(StreamTest, FlushUpdateAndDisposeCloseAndQueueBothFiles)
{
    stream.WriteLog("l1", "clientLog");
    stream.WriteEvent("e1");
    // Taken before Flush, since the writer prepares a new name once the file is closed.
    const std::string log1 = stream.LogChunkFileSystem().Writer().Filepath();
    const std::string ev1 = stream.EventsChunkFileSystem().Writer().Filepath();
    // Flush closes and queues but does not run the sender, so the queues can be compared exactly
    // here.
    stream.Flush();
    EXPECT_EQ(stream.LogChunkFileSystem().SendQueue().Filepaths(), std::vector<std::string>{log1});
    EXPECT_EQ(stream.EventsChunkFileSystem().SendQueue().Filepaths(), std::vector<std::string>{ev1});

    stream.WriteEvent("e2");
    const std::string ev2 = stream.EventsChunkFileSystem().Writer().Filepath();
    // From here the sender takes files off the queue as it goes; a file
    // handed on stays claimed until it is deleted.
    const ChunkFileQueue& events = stream.EventsChunkFileSystem().SendQueue();
    // One second short of the 15 after which Update closes an idle file, so ev2 still belongs to
    // the writer.
    clock.advance(14);
    stream.Update();
    EXPECT_FALSE(events.IsClaimed(ev2));
    clock.advance(1);
    stream.Update();
    EXPECT_TRUE(events.IsClaimed(ev1) && events.IsClaimed(ev2));

    stream.WriteLog("l2", "clientLog");
    const std::string log2 = stream.LogChunkFileSystem().Writer().Filepath();
    // Closes the open log file and hands it on without waiting for it to go idle.
    stream.Dispose();
    const ChunkFileQueue& logs = stream.LogChunkFileSystem().SendQueue();
    EXPECT_TRUE(logs.IsClaimed(log1) && logs.IsClaimed(log2));
    EXPECT_FALSE(stream.LogChunkFileSystem().Writer().IsFileOpen());
}

TEST_F(StreamTest, RefusesFieldsThatRepeatMetadataKeys)
{
    // One clashing key refuses the whole record, the valid n included.
    EXPECT_THROW(stream.WriteEvent("E", {{"n", 1}, {"@account_id", "spoof"}}), Pellix::ArgumentError);
    EXPECT_THROW(stream.WriteLog("L", "clientLog", {{"@country", "XX"}}), Pellix::ArgumentError);
    EXPECT_TRUE(records("events").empty()) << "nothing written for a refused record";
    EXPECT_TRUE(records("logs").empty());
    // A leading @ is not forbidden in itself; names that clash with the metadata are.
    stream.WriteEvent("E", {{"@other", 1}, {"email", "x"}});
    EXPECT_EQ(records("events").size(), 1u);
}

TEST(StreamLifecycle, WritingBeforeConfigureFails)
{
    Stream s;
    EXPECT_FALSE(s.IsConfigured());
    // Writes throw without a configuration, while Flush, Update and Dispose do nothing, so
    // shutting down needs no check first.
    EXPECT_THROW(s.WriteEvent("E"), Pellix::InvalidOperationError);
    EXPECT_THROW(s.WriteLog("L", "clientLog"), Pellix::InvalidOperationError);
    s.Flush(); // nothing to flush, nothing to fail
    s.Update();
    s.Dispose();
}

TEST(StreamPlatform, PlatformWordDropsPlayerAndLowerCases)
{
    // Player is dropped once, so WindowsPlayerPlayer keeps one; names without it are just
    // lower-cased and an empty name stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"Android", "android"}, {"LinuxPlayer", "linux"}, {"OSXPlayer", "osx"},
        {"linux", "linux"}, {"WindowsPlayerPlayer", "windowsplayer"}, {"", ""},
    };
    for (const auto& [name, word] : cases)
        EXPECT_EQ(Stream::PlatformWord(name), word) << name;
}
