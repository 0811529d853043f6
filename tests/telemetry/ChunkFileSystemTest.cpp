/*
 * Checks how chunk files are named, listed, queued and claimed on the local disk. A file's name
 * carries a second, so moving the manual clock decides which name the writer prepares next and
 * when an idle file is closed. A finished file goes from the writer into the queue, and its name
 * stays claimed from there until it is released. That claim, the files on disk and the last name
 * used together decide which names may come next.
 */
#include "telemetry/ChunkFileSystem.h"

#include <gtest/gtest.h>

#include "TelemetryTestSupport.h"
#include "tests/support/TempDir.h"
#include "engine/time/Clock.h"

using namespace Pellix::LogStream;
using nlohmann::ordered_json;
using telemetry_test::readAll;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t T0 = 1767225600;

class ChunkFileSystemTest : public ::testing::Test {
protected:
    engine::ManualClock clock{static_cast<double>(T0)};
    engine::ScopedClock scoped{clock};
    engine::testing::TempDir dir{"telemetry"};

    // Builds the name with the writer's own FileName, so the tests pin which second is chosen
    // rather than the spelling of the name.
    std::string pathAt(std::int64_t t, const std::string& basename = "events") const
    {
        return (dir.path() / ChunkFileMessageWriter::FileName(basename, t)).string();
    }
};

} // namespace

TEST_F(ChunkFileSystemTest, ListsOnlyThisBasenamesChunkFilesOldestFirst)
{
    telemetry_test::touch(pathAt(1700000300));
    telemetry_test::touch(pathAt(1700000100));
    telemetry_test::touch(pathAt(1700000200, "logs"));
    telemetry_test::touch(dir.path() / "Pellix.LogStream.ChunkFile.events.1700000400.chunk.tmp");
    // Begins with the same letters as "events", so a bare prefix match on the basename would
    // wrongly list it.
    telemetry_test::touch(dir.path() / "Pellix.LogStream.ChunkFile.eventsX.1700000500.chunk");
    telemetry_test::touch(dir.path() / "Account");
    fs::create_directory(pathAt(1700000600)); // a folder is not a chunk file

    EXPECT_EQ(ChunkFileSystem::GetChunkFilepaths(dir.path(), "events"),
              (std::deque<std::string>{pathAt(1700000100), pathAt(1700000300)}));
    EXPECT_EQ(ChunkFileSystem::GetChunkFilepaths(dir.path(), "logs"),
              std::deque<std::string>{pathAt(1700000200, "logs")});
    EXPECT_TRUE(ChunkFileSystem::GetChunkFilepaths(dir.path() / "missing", "events").empty());
}

TEST_F(ChunkFileSystemTest, QueuesTheNewest2499OldFilesOldestFirst)
{
    std::vector<std::string> old;
    for (int i = 0; i < 3000; ++i) {
        // Steps of 7 seconds end at 1700000000 + 7 * 2999 = 1700020993, still below T0, so the
        // writer's own new name cannot collide with these.
        old.push_back(pathAt(1700000000 + 7 * i));
        telemetry_test::touch(old.back(), "{}\n");
    }
    telemetry_test::touch(pathAt(1700000001, "logs"), "{}\n");

    ChunkFileSystem events;
    events.Init("events", "http://127.0.0.1:1/log", dir.path());

    // 3000 files minus 2499 leaves the oldest 501 out: indexes 0 to 500 are skipped and 501 to
    // 2999 are queued. No Update has run, so the sender has not taken anything off yet.
    EXPECT_EQ(events.SendQueue().Filepaths(), std::vector<std::string>(old.begin() + 501, old.end()));
    for (const std::string& p : old)
        ASSERT_TRUE(fs::exists(p)) << "files that are not sent now stay for the janitor: " << p;
    EXPECT_EQ(events.Writer().Filepath(), pathAt(T0));
    EXPECT_EQ(events.Endpoint(), "http://127.0.0.1:1/log");
}

TEST_F(ChunkFileSystemTest, UpdateClosesIdleFileAndFlushQueuesIt)
{
    ChunkFileSystem logs;
    logs.Init("logs", "http://127.0.0.1:1/log", dir.path());
    logs.Writer().WriteMessage(ordered_json{{"n", 1}});
    const std::string first = logs.Writer().Filepath();
    clock.advance(15);
    logs.Update(); // closes and hands it on (the sender may take it off the queue at once)
    EXPECT_FALSE(logs.Writer().IsFileOpen());
    EXPECT_TRUE(logs.SendQueue().IsClaimed(first));

    logs.Writer().WriteMessage(ordered_json{{"n", 2}});
    const std::string second = logs.Writer().Filepath();
    EXPECT_NE(second, first);
    logs.Flush();
    EXPECT_TRUE(logs.SendQueue().IsQueued(second));
    EXPECT_TRUE(logs.SendQueue().IsClaimed(first));
}

// New names never reuse a file that is on its way to the server or still on
// disk, and always sort after the names made before them.
TEST_F(ChunkFileSystemTest, NewNamesNeverReuseAClaimedOrExistingName)
{
    struct Case {
        const char* what;
        std::vector<std::int64_t> onDisk;    // files left by an earlier run
        std::vector<std::int64_t> inFlight;  // claimed by the sender, no longer on disk
        std::int64_t expectFirst;
    };
    // A name has to lie past the newest file, not merely be free: with T0 + 50 on disk T0 itself
    // is unused, yet the answer is T0 + 51. In the last case the claim rules out T0 and the disk
    // rules out T0 + 1, which leaves T0 + 2.
    const Case cases[] = {
        {"nothing there", {}, {}, T0},
        {"restart within the second of the last file", {T0 - 20, T0}, {}, T0 + 1},
        {"a file from a clock that ran ahead", {T0 + 50}, {}, T0 + 51},
        {"a file being deleted", {}, {T0}, T0 + 1},
        {"being deleted and the next second on disk", {T0 + 1}, {T0}, T0 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::testing::TempDir local("telemetry");
        auto at = [&](std::int64_t t) { return (local.path() / ChunkFileMessageWriter::FileName("events", t)).string(); };
        for (std::int64_t t : c.onDisk)
            telemetry_test::touch(at(t), "{\"old\":1}\n");
        ChunkFileQueue q;
        for (std::int64_t t : c.inFlight) {
            // Enqueued and dequeued but not released: the name stays claimed although no file
            // exists, as during a deletion.
            q.EnqueueFilepath(at(t));
            ASSERT_TRUE(q.Dequeue().has_value());
        }
        ChunkFileMessageWriter w(local.path());
        w.SetMessageQueue(&q);
        w.SetBasename("events");
        EXPECT_EQ(w.Filepath(), at(c.expectFirst));

        w.WriteMessage(ordered_json{{"new", 1}});
        for (std::int64_t t : c.onDisk)
            EXPECT_EQ(readAll(at(t)), "{\"old\":1}\n") << "an old file is never appended to";
    }
}

TEST_F(ChunkFileSystemTest, FileThatAppearsUnderThePreparedNameIsLeftAlone)
{
    ChunkFileSystem events;
    events.Init("events", "", dir.path());
    const std::string prepared = events.Writer().Filepath();
    telemetry_test::touch(prepared, "{\"other\":1}\n"); // another copy of the game, say
    // The prepared name was free at Init, but the file is created only now, so the writer has to
    // check again and step to T0 + 1.
    events.Writer().WriteMessage(ordered_json{{"n", 1}});
    EXPECT_EQ(readAll(prepared), "{\"other\":1}\n");
    EXPECT_EQ(events.Writer().Filepath(), pathAt(T0 + 1));
    EXPECT_EQ(readAll(events.Writer().Filepath()), "{\"n\":1}\n");
}

TEST_F(ChunkFileSystemTest, RotationsWithinOneSecondKeepTheOrderOfCreation)
{
    ChunkFileSystem events;
    events.Init("events", "", dir.path());
    ChunkFileMessageWriter& w = events.Writer();
    const ordered_json big{{"p", std::string(60000, 'x')}};

    // Three oversized records and a flush, all in one second.
    w.WriteMessage(big);
    w.WriteMessage(big);
    w.WriteMessage(ordered_json{{"n", 3}});
    w.Flush();
    // Every name is at least one second past the one before, so T0 yields three files and a fourth
    // prepared name although the clock stands still.
    const std::vector<std::string> expected{pathAt(T0), pathAt(T0 + 1), pathAt(T0 + 2)};
    EXPECT_EQ(events.SendQueue().Filepaths(), expected);
    EXPECT_EQ(w.Filepath(), pathAt(T0 + 3));

    // Sent and deleted: the name is free again, but later names still come
    // after earlier ones even when the clock steps back.
    for (const std::string& p : expected) {
        ASSERT_EQ(events.SendQueue().Dequeue(), p);
        fs::remove(p);
        events.SendQueue().Release(p);
    }
    clock.setWallClock(static_cast<double>(T0 - 100));
    // The record goes into T0 + 3, prepared before the clock moved. The next name is the later of
    // the clock and the last name plus one: T0 + 4 beats T0 - 100.
    w.WriteMessage(ordered_json{{"n", 4}});
    w.Flush();
    EXPECT_EQ(events.SendQueue().Filepaths(), std::vector<std::string>{pathAt(T0 + 3)});
    EXPECT_EQ(w.Filepath(), pathAt(T0 + 4));

    // Once the clock is past the last name, names follow the clock again.
    clock.setWallClock(static_cast<double>(T0 + 500));
    // Still lands in T0 + 4, which was prepared earlier; only the name after it takes the clock's
    // T0 + 500.
    w.WriteMessage(ordered_json{{"n", 5}});
    w.Flush();
    EXPECT_EQ(events.SendQueue().Filepaths().back(), pathAt(T0 + 4));
    EXPECT_EQ(w.Filepath(), pathAt(T0 + 500));
}

TEST(ChunkFileQueueTest, QueuesOnceAndKeepsTheClaimUntilReleased)
{
    ChunkFileQueue q;
    q.EnqueueFilepath("a");
    q.EnqueueFilepath("b");
    q.EnqueueFilepath("a");
    EXPECT_EQ(q.Filepaths(), (std::vector<std::string>{"a", "b"}));

    EXPECT_EQ(q.Dequeue(), "a");
    EXPECT_FALSE(q.IsQueued("a"));
    EXPECT_TRUE(q.IsClaimed("a")) << "being sent";
    q.EnqueueFilepath("a"); // a retry goes to the back
    EXPECT_EQ(q.Filepaths(), (std::vector<std::string>{"b", "a"}));

    // Drops the waiting retry as well as the claim, so "a" leaves the list too.
    q.Release("a");
    EXPECT_FALSE(q.IsClaimed("a"));
    EXPECT_EQ(q.Filepaths(), std::vector<std::string>{"b"});
    EXPECT_EQ(q.Dequeue(), "b");
    EXPECT_EQ(q.Dequeue(), std::nullopt);
}
