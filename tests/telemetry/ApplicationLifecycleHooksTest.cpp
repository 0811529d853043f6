/*
 * Drives the application's lifecycle callbacks (update, pause, low memory, quit) by hand and
 * compares the event and log records they leave on disk. The clock is manual, device facts are
 * fixed, and the advertising id arrives only when a test calls the stored callback, so each test
 * decides when the session can begin. Uploads go to a dead port, which leaves the chunk files in
 * the temporary folder for reading back.
 */
#include "telemetry/ApplicationLifecycleHooks.h"

#include <gtest/gtest.h>

#include "TelemetryTestSupport.h"
#include "engine/time/Clock.h"
#include "telemetry/Stream.h"
#include "tests/support/TempDir.h"

using namespace Pellix::LogStream;
using nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

// The stream is declared after the clock and the folder, so it is destroyed before them and can
// still use both while it shuts down.
class LifecycleHooks : public ::testing::Test {
protected:
    engine::ManualClock clock{1767225600.0};
    engine::ScopedClock scoped{clock};
    engine::testing::TempDir dir{"hooks"};
    Stream stream;
    // The pending answer to the advertising id request; empty until the hooks have asked for it.
    std::function<void(std::optional<std::string>, std::string)> advertisingAnswer;

    void SetUp() override
    {
        stream.SetDeviceInfoSource({
            .osVersion = [] { return std::string("Linux 6.1"); },
            .deviceModel = [] { return std::string("Test PC"); },
            .screen = [](int& w, int& h, double& dpi) { w = 1080, h = 1920, dpi = 0; },
            .androidId = [] { return std::string("dev-1"); },
            .requestAdvertisingId = [this](auto done) { advertisingAnswer = std::move(done); },
        });
        // Nothing listens there: uploads fail and the files stay to be read.
        stream.Configure("http://127.0.0.1:1/log", dir.path());
    }
    // Parses the records of all chunk files of one basename, in the order GetChunkFilepaths lists
    // them. A line that is not whole JSON throws and so fails the test.
    std::vector<ordered_json> records(const std::string& basename) const
    {
        std::vector<ordered_json> out;
        for (const std::string& f : ChunkFileSystem::GetChunkFilepaths(dir.path(), basename))
            for (const std::string& line : telemetry_test::splitLines(telemetry_test::readAll(f)))
                out.push_back(ordered_json::parse(line));
        return out;
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> n;
        for (const auto& r : records("events"))
            n.push_back(r["msg"]);
        return n;
    }
};

} // namespace

TEST_F(LifecycleHooks, StartWritesStartThenDeviceInfoAndSessionOnceTheIdsArrive)
{
    ApplicationLifecycleHooks& hooks = stream.Hooks();
    hooks.Update();
    EXPECT_EQ(names(), std::vector<std::string>{"OnApplicationStart"});
    // Stops the test here if the id was never requested, since calling an empty std::function
    // throws.
    ASSERT_TRUE(advertisingAnswer);
    advertisingAnswer(std::nullopt, "");
    hooks.Update();
    EXPECT_EQ(names(), (std::vector<std::string>{"OnApplicationStart", "OrvaskDeviceInfo", "SessionStart"}));

    const auto recs = records("events");
    const ordered_json& info = recs[1]["meta"];
    std::vector<std::string> keys;
    // ordered_json keeps the order of insertion, so this checks the order of the fields as well as
    // their names. Keys starting with "@" are left out of the comparison.
    for (auto it = info.begin(); it != info.end(); ++it)
        if (it.key()[0] != '@')
            keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"OSVersion", "DeviceModel", "IsTablet", "AndroidID", "AdvertisingID"}));
    EXPECT_EQ(info["AndroidID"], "dev-1");
    // An id that could not be had is written as null; the key itself stays.
    EXPECT_TRUE(info["AdvertisingID"].is_null());
    // The fixture's screen reports 0 dpi, which must not count as a tablet.
    EXPECT_EQ(info["IsTablet"], false);
    EXPECT_EQ(recs[2]["meta"]["SessionID"], stream.ForegroundID()) << "no new id at the first session";
}

TEST_F(LifecycleHooks, BackgroundEndsTheSessionAndQueuesTheFilesForegroundStartsANewOne)
{
    ApplicationLifecycleHooks& hooks = stream.Hooks();
    hooks.Update();
    advertisingAnswer(std::string("ad-1"), "");
    hooks.OnApplicationPause(false); // the first resume after launch only marks it
    EXPECT_EQ(names().back(), "SessionStart");
    const std::string first = stream.ForegroundID();

    // Taken before the pause, because closing the file moves the writer on to its next name.
    const std::string eventsFile = stream.EventsChunkFileSystem().Writer().Filepath();
    hooks.OnApplicationPause(true);
    EXPECT_TRUE(hooks.isInBackground);
    EXPECT_FALSE(stream.EventsChunkFileSystem().Writer().IsFileOpen());
    // The closed file is already claimed by the send queue while the application is in the
    // background.
    EXPECT_TRUE(stream.EventsChunkFileSystem().SendQueue().IsClaimed(eventsFile));
    hooks.OnLowMemory(); // ignored in the background
    hooks.OnApplicationPause(false);

    const auto recs = records("events");
    // Start, device info, session start, session end, session start. A low-memory event written in
    // the background would make a sixth.
    ASSERT_EQ(recs.size(), 5u);
    EXPECT_EQ(recs[3]["msg"], "SessionEnd");
    EXPECT_EQ(recs[3]["meta"]["SessionID"], first);
    EXPECT_EQ(recs[3]["meta"]["AdvertisingID"], "ad-1");
    EXPECT_EQ(recs[4]["msg"], "SessionStart");
    // Returning from the background gives the new session an id of its own, whereas the first
    // session took the id the stream already had.
    EXPECT_NE(recs[4]["meta"]["SessionID"], first);
    EXPECT_EQ(recs[4]["meta"]["SessionID"], stream.ForegroundID());
    // In the foreground low memory also writes a log record, so an empty log shows that the call
    // was ignored entirely.
    EXPECT_TRUE(records("logs").empty());
}

// Low memory leaves both an event and a client log record, and quitting ends the session before
// the quit event is written.
TEST_F(LifecycleHooks, LowMemoryInTheForegroundAndQuit)
{
    ApplicationLifecycleHooks& hooks = stream.Hooks();
    hooks.Update();
    advertisingAnswer(std::nullopt, "");
    hooks.OnLowMemory();
    hooks.OnApplicationQuit();
    EXPECT_EQ(names(), (std::vector<std::string>{"OnApplicationStart", "OrvaskDeviceInfo", "SessionStart",
                                                 "OnApplicationLowMemory", "SessionEnd", "OnApplicationQuit"}));
    // Index 3 is OnApplicationLowMemory in the list above.
    EXPECT_EQ(records("events")[3]["meta"]["IsInBackground"], false);
    const auto logs = records("logs");
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0]["method"], "clientLog");
    const std::string msg = logs[0]["msg"];
    EXPECT_TRUE(msg.ends_with(", is in background: False")) << msg;
    EXPECT_FALSE(stream.EventsChunkFileSystem().Writer().IsFileOpen()) << "quit flushes";
}

TEST(LifecycleHooksDevice, TabletIsADiagonalOver6AndAHalfInches)
{
    // Without a known dpi the size in inches cannot be computed, and the answer is no. For the
    // others the diagonal in pixels is divided by the dpi: 1080 x 1920 gives about 2203, and 2203
    // / 400 is 5.5; 1536 x 2048 gives 2560, and 2560 / 264 is 9.7.
    EXPECT_FALSE(ApplicationLifecycleHooks::IsTablet(1080, 1920, 0));
    EXPECT_FALSE(ApplicationLifecycleHooks::IsTablet(1080, 1920, 400)); // 5.5"
    EXPECT_TRUE(ApplicationLifecycleHooks::IsTablet(1536, 2048, 264));  // 9.7"
}
