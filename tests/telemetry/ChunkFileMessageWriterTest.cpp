/*
 * Checks how the writer spreads JSON lines over chunk files: when it opens one, when it closes it
 * and hands it to the queue, and what it names the next. A file ends after 15 idle seconds, when
 * the next record would take it past 51199 bytes, or on a flush. Time comes from a manual clock in
 * the fixture tests, so file names and idle spans are exact. The error tests build their own
 * writer without a queue, and one of them runs it in a forked child under a file-size limit.
 */
#include "telemetry/ChunkFileMessageWriter.h"

#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <system_error>

#include "TelemetryTestSupport.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/TempDir.h"
#include "core/Errors.h"
#include "engine/time/Clock.h"
#include "telemetry/ChunkFileQueue.h"
#include "telemetry/ChunkFileSystem.h"

using namespace Pellix::LogStream;
using nlohmann::ordered_json;
using telemetry_test::readAll;
using telemetry_test::splitLines;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t T0 = 1767225600; // the ManualClock's default start

// A record whose JSON line, "\n" included, is exactly n bytes: {"p":"aaa…"}
ordered_json recordOfBytes(std::size_t n)
{
    // The 9 bytes around the text are {"p":" (6), "} (2) and the newline (1), so n = 60 gives 51
    // letters. n must be at least 9, or the unsigned subtraction wraps around.
    return ordered_json{{"p", std::string(n - 9, 'a')}};
}

// The writer is given a pointer to the queue, so the queue is declared first and outlives it.
class WriterTest : public ::testing::Test {
protected:
    engine::ManualClock clock{static_cast<double>(T0)};
    engine::ScopedClock scoped{clock};
    engine::testing::TempDir dir{"telemetry"};
    ChunkFileQueue queue;
    ChunkFileMessageWriter writer{dir.path()};

    void SetUp() override
    {
        writer.SetMessageQueue(&queue);
        writer.SetBasename("events");
    }

    // The path expected for a file whose name was chosen at second t.
    fs::path pathAt(std::int64_t t, const std::string& basename = "events") const
    {
        return dir.path() / ChunkFileMessageWriter::FileName(basename, t);
    }
};

} // namespace

TEST_F(WriterTest, NamesTheFileAfterBasenameAndCreationTime)
{
    // The name is spelled out here rather than built with FileName, so that a change of the format
    // shows up; the other tests use pathAt.
    EXPECT_EQ(writer.Filepath(), (dir.path() / "Pellix.LogStream.ChunkFile.events.1767225600.chunk").string());
    EXPECT_FALSE(fs::exists(writer.Filepath())) << "the file appears only with the first record";
    writer.WriteMessage(ordered_json{{"a", 1}});
    // Read while the file is still open: a record is in the file as soon as WriteMessage returns,
    // without a flush.
    EXPECT_EQ(readAll(writer.Filepath()), "{\"a\":1}\n");
    // Seven characters of JSON and the newline.
    EXPECT_EQ(writer.BytesWritten(), 8);
}

// The 15 seconds count from the last write, not from the file's creation. The writes fall at T0,
// T0 + 1 and T0 + 2, so the file is still open at T0 + 16 and closed at T0 + 17.
TEST_F(WriterTest, IdleFileIsClosedAndQueuedAfterFifteenSeconds)
{
    const std::string first = writer.Filepath();
    writer.WriteMessage(ordered_json{{"n", 1}});
    clock.advance(1);
    writer.WriteMessage(ordered_json{{"n", 2}});
    clock.advance(1);
    writer.WriteMessage(ordered_json{{"n", 3}});

    clock.advance(14); // 14 seconds after the last write: still open
    writer.Update();
    EXPECT_TRUE(writer.IsFileOpen());
    EXPECT_TRUE(queue.Empty());

    clock.advance(1); // 15 seconds
    writer.Update();
    EXPECT_FALSE(writer.IsFileOpen());
    EXPECT_EQ(queue.Filepaths(), std::vector<std::string>{first});
    EXPECT_EQ(writer.BytesWritten(), 0);
    EXPECT_EQ(writer.Filepath(), pathAt(T0 + 17).string()) << "next name from the time of the rotation";
    EXPECT_EQ(splitLines(readAll(first)), (std::vector<std::string>{"{\"n\":1}", "{\"n\":2}", "{\"n\":3}"}));

    // Nothing more happens while no record comes.
    clock.advance(100);
    // With no file open there is nothing to rotate, so the queue does not grow and the prepared
    // name keeps its old time even though it is 100 seconds later.
    writer.Update();
    EXPECT_EQ(queue.Count(), 1u);
    EXPECT_EQ(writer.Filepath(), pathAt(T0 + 17).string());
}

// WriteMessage has to check for the idle gap itself, before it writes; otherwise the second record
// would land in the old file whenever no Update came between.
TEST_F(WriterTest, RecordAfterIdleGapGoesToANewFile)
{
    const std::string first = writer.Filepath();
    writer.WriteMessage(ordered_json{{"n", 1}});
    clock.advance(15);
    writer.WriteMessage(ordered_json{{"n", 2}}); // no Update in between
    EXPECT_EQ(queue.Filepaths(), std::vector<std::string>{first});
    EXPECT_EQ(writer.Filepath(), pathAt(T0 + 15).string());
    EXPECT_EQ(readAll(writer.Filepath()), "{\"n\":2}\n");
}

// The limit includes the newlines and is checked before a record is written. With 51000 bytes in
// the file, 199 more make 51199 and fit, while 200 more make 51200 and go to a new file. A record
// is never split, so one above the limit gets a file to itself.
TEST_F(WriterTest, ByteLimitIs51199)
{
    struct Case {
        std::size_t existing;                // bytes already in the file (0: empty file)
        std::size_t record;
        std::vector<std::uintmax_t> files;   // sizes of the files afterwards, oldest first
        std::size_t queued;                  // how many of them are closed and queued
    };
    const Case cases[] = {
        {51000, 199, {51199}, 0},       // exactly 51199: fits
        {51000, 200, {51000, 200}, 1},  // one byte over: new file first
        {0, 51199, {51199}, 0},         // a full-size record in an empty file
        {0, 51200, {51200}, 1},         // oversized: a file of its own, closed at once
        {100, 60000, {100, 60000}, 2},  // oversized after records: old file closed, then its own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("existing " + std::to_string(c.existing) + ", record " + std::to_string(c.record));
        // A folder, queue and writer for each case, so that files of one case are not counted in
        // the next.
        engine::testing::TempDir local("telemetry");
        ChunkFileQueue q;
        ChunkFileMessageWriter w(local.path());
        w.SetMessageQueue(&q);
        w.SetBasename("logs");
        if (c.existing > 0)
            w.WriteMessage(recordOfBytes(c.existing));

        w.WriteMessage(recordOfBytes(c.record));

        // The clock stands still here, so both files of a case are created in the same second.
        // They must still get different names, and names that list in the order of creation.
        const std::deque<std::string> files = ChunkFileSystem::GetChunkFilepaths(local.path(), "logs");
        std::vector<std::uintmax_t> sizes;
        for (const std::string& f : files)
            sizes.push_back(fs::file_size(f));
        EXPECT_EQ(sizes, c.files);
        // The queued files are the oldest ones, in order.
        EXPECT_EQ(q.Filepaths(), std::vector<std::string>(files.begin(), files.begin() + static_cast<std::ptrdiff_t>(c.queued)));
        // When fewer files are queued than exist, the last one is still open and BytesWritten
        // holds its size; once everything is closed the count is back at 0.
        EXPECT_EQ(w.IsFileOpen(), c.queued < files.size());
        EXPECT_EQ(w.BytesWritten(), w.IsFileOpen() ? static_cast<std::int64_t>(c.files.back()) : 0);
    }
}

TEST_F(WriterTest, OversizedRecordIsWrittenWholeAndTheNextRecordStartsANewFile)
{
    const std::string first = writer.Filepath();
    const ordered_json big = recordOfBytes(70000);
    writer.WriteMessage(big);
    // Closed by the write itself, with no Update or Flush needed.
    EXPECT_FALSE(writer.IsFileOpen());
    EXPECT_EQ(queue.Filepaths(), std::vector<std::string>{first});
    EXPECT_EQ(readAll(first), big.dump() + "\n");

    writer.WriteMessage(ordered_json{{"n", 2}}); // same second as the big one
    // The time alone would give the same name again, so the writer has to find another one for the
    // second file.
    EXPECT_NE(writer.Filepath(), first);
    EXPECT_EQ(readAll(writer.Filepath()), "{\"n\":2}\n");
    EXPECT_EQ(readAll(first), big.dump() + "\n") << "a closed file is never reopened";
}

TEST_F(WriterTest, CountsUtf8Bytes)
{
    // "é" 2 bytes, "漢" 3 bytes, "🎉" 4 bytes.
    const std::string text = "\xC3\xA9\xE6\xBC\xA2\xF0\x9F\x8E\x89";
    writer.WriteMessage(ordered_json{{"w", text}});
    const std::string expected = "{\"w\":\"" + text + "\"}\n";
    EXPECT_EQ(readAll(writer.Filepath()), expected) << "stored as UTF-8, not as \\u escapes";
    EXPECT_EQ(writer.BytesWritten(), static_cast<std::int64_t>(expected.size()));
    // The 6 bytes of {"w":" before the text, its 2 + 3 + 4 = 9 bytes, then the closing quote,
    // brace and newline: 18 in all, though the text has only three characters.
    EXPECT_EQ(expected.size(), 6u + 9u + 3u);

    // Text that is not UTF-8 is written with replacement characters rather
    // than failing the caller.
    writer.WriteMessage(ordered_json{{"w", std::string("a\xFF")}});
    // The lone byte FF becomes U+FFFD, which is EF BF BD in UTF-8.
    EXPECT_EQ(splitLines(readAll(writer.Filepath())).back(), "{\"w\":\"a\xEF\xBF\xBD\"}");
}

TEST_F(WriterTest, FlushClosesQueuesAndPreparesTheNextName)
{
    const std::string first = writer.Filepath();
    writer.Flush(); // nothing open: nothing happens, the name stays
    EXPECT_TRUE(queue.Empty());
    EXPECT_EQ(writer.Filepath(), first);

    writer.WriteMessage(ordered_json{{"n", 1}});
    clock.advance(3);
    // Dispose must do the full work of closing: queue the file, and name the next one after the
    // current time, T0 + 3.
    writer.Dispose();
    EXPECT_EQ(queue.Filepaths(), std::vector<std::string>{first});
    EXPECT_EQ(writer.Filepath(), pathAt(T0 + 3).string());
    EXPECT_FALSE(writer.IsFileOpen());
}

// Once the writer is marked as being destroyed, a flush no longer hands the file to the queue, but
// the records stay on disk.
TEST_F(WriterTest, FileClosedWhileBeingDestroyedStaysOnDiskUnqueued)
{
    const std::string first = writer.Filepath();
    writer.WriteMessage(ordered_json{{"n", 1}});
    writer.SetBeingDestroyed(true);
    writer.Flush();
    EXPECT_TRUE(queue.Empty());
    EXPECT_TRUE(fs::exists(first));
}

TEST(ChunkFileWriterErrors, WritingWithoutBasenameFails)
{
    engine::testing::TempDir dir("telemetry");
    ChunkFileMessageWriter w(dir.path());
    try {
        w.WriteMessage(ordered_json{{"n", 1}});
        FAIL() << "expected an error";
    } catch (const Pellix::InvalidOperationError& e) {
        EXPECT_STREQ(e.what(), "ChunkFileMessageWriter: You must configure a basename for the chunk file stream.");
    }
}

// The writer's folder is really a plain file, so no chunk file can be opened below it, whatever
// rights the test runs with. The constructor and SetBasename stand outside the try block: the
// error is expected only from WriteMessage, where the file is first opened.
TEST(ChunkFileWriterErrors, OpeningErrorsReachTheWriterOfTheRecord)
{
    engine::testing::TempDir dir("telemetry");
    const fs::path notAFolder = dir.path() / "plain-file";
    telemetry_test::touch(notAFolder, "x");
    ChunkFileMessageWriter w(notAFolder);
    w.SetBasename("events");
    try {
        w.WriteMessage(ordered_json{{"n", 1}});
        FAIL() << "expected an error";
    } catch (const std::system_error& e) {
        // The message has to name the path that could not be opened.
        EXPECT_NE(std::string(e.what()).find(w.Filepath()), std::string::npos) << e.what();
    }
    EXPECT_EQ(w.BytesWritten(), 0);
}

TEST(ChunkFileWriterErrors, FailedWriteLeavesOnlyWholeLines)
{
    // A file-size limit makes the kernel refuse the rest of a record.
    engine::testing::TempDir dir("telemetry");
    ChunkFileMessageWriter w(dir.path());
    w.SetBasename("events");
    // Forked because the limit holds for the whole process and would hit the test runner too. The
    // writer is made before the fork, so the parent knows the path that the child's copy writes
    // to.
    engine::testing::ForkedChild child([&](engine::testing::ForkedChild::Reporter&) {
        ::signal(SIGXFSZ, SIG_IGN);
        // The first record takes 60 of the 100 bytes, so the second is cut off after 40. With
        // SIGXFSZ ignored the kernel reports this as a write error; by default the signal would
        // kill the child.
        rlimit lim{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        w.WriteMessage(recordOfBytes(60));
        bool threw = false;
        try {
            w.WriteMessage(recordOfBytes(60)); // 40 bytes would fit, 20 would not
        } catch (const std::system_error&) {
            threw = true;
        }
        ::_exit(threw && w.BytesWritten() == 60 ? 0 : 1);
    });
    // The child answers through its exit code: 0 only if the second write threw and the count
    // stayed at 60.
    EXPECT_TRUE(child.wait().exitedWith(0));
    // The 40 bytes that did fit must not remain, or the file would end in half a record.
    EXPECT_EQ(readAll(w.Filepath()), recordOfBytes(60).dump() + "\n");
}
