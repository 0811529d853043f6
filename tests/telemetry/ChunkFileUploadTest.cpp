// The upload side of the chunk files: block reads, the posted array, retries
// on a failing or slow server, deletion only after success, the janitor.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "tests/support/ScriptedHttpServer.h"
#include "TelemetryTestSupport.h"
#include "core/Log.h"
#include "engine/net/WebClient.h"
#include "engine/time/Clock.h"
#include "telemetry/ChunkFileJobs.h"
#include "telemetry/ChunkFileSystem.h"
#include "tests/support/TempDir.h"
#include "tests/support/Wait.h"

using namespace Pellix::LogStream;
using engine::testing::ScriptedHttpServer;
namespace fs = std::filesystem;

namespace {

constexpr std::int64_t T0 = 1767225600;

class ChunkFileUpload : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ::setenv("no_proxy", "127.0.0.1", 1); }

    engine::ManualClock clock{static_cast<double>(T0)};
    engine::ScopedClock scoped{clock};
    engine::testing::TempDir dir{"upload"};
    engine::WebClient client;
    engine::JobPool jobs{2};
    ChunkFileSystem events;

    std::string chunkPath(std::int64_t t) const
    {
        return (dir.path() / ChunkFileMessageWriter::FileName("events", t)).string();
    }
    // A chunk file of records {"n":first}, {"n":first+1}, ... of about `bytes`.
    std::string writeChunk(std::int64_t t, int first, int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += "{\"n\":" + std::to_string(first + i) + "}\n";
        telemetry_test::touch(chunkPath(t), text);
        return chunkPath(t);
    }
    void start(const std::string& endpoint)
    {
        events.Init("events", endpoint, dir.path(), &jobs);
        events.Sender().SetWebClient(&client);
    }
    // One frame of the record stream, with the answers that arrived.
    void frame()
    {
        events.Update();
        client.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    template <class Pred>
    void framesUntil(const char* what, Pred done)
    {
        engine::testing::waitUntil(what, [&] {
            frame();
            return done();
        });
    }
    // The record numbers that requests answered with 200 carried, with how
    // often each came.
    static std::map<int, int> stored(const std::vector<ScriptedHttpServer::Seen>& seen)
    {
        std::map<int, int> n;
        for (const auto& s : seen)
            if (s.status == 200)
                for (const auto& rec : nlohmann::json::parse(s.body))
                    ++n[rec.at("n").get<int>()];
        return n;
    }
};

} // namespace

TEST(ReadChunkFileJob, ReadsOneBlockOf2048BytesPerJob)
{
    engine::testing::TempDir dir{"read"};
    struct Case {
        std::size_t size;
        std::vector<std::int64_t> remaining; // after each block, offsets 0, 2048, ...
    };
    for (const Case& c : {Case{5000, {2952, 904, 0}}, Case{2048, {0}}, Case{2049, {1, 0}}, Case{0, {0}}}) {
        std::string bytes(c.size, 'x');
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>('a' + i % 26);
        const auto path = dir.write("f", bytes);
        std::string got;
        for (std::size_t k = 0; k < c.remaining.size(); ++k) {
            ReadChunkFileJob job;
            job.filepath = path.string();
            job.offset = static_cast<std::int64_t>(k) * 2048;
            job.execute();
            ASSERT_EQ(job.success, 1);
            EXPECT_EQ(job.bytesRemaining, c.remaining[k]) << c.size << " bytes, block " << k;
            got.append(job.result.data(), job.bytesRead);
        }
        EXPECT_EQ(got, bytes) << c.size;
    }
    ReadChunkFileJob missing;
    missing.filepath = (dir.path() / "gone").string();
    missing.execute();
    EXPECT_EQ(missing.success, 0);
    ASSERT_EQ(missing.messages.size(), 1u);
    EXPECT_EQ(missing.messages[0].rfind("ReadChunkFileJob error: ", 0), 0u);
}

TEST(ChunkFilePayload, LinesBecomeOneArrayWithNullForBrokenLines)
{
    EXPECT_EQ(ChunkFileMessageSender::PayloadOf("{\"a\":1}\n{\"b\":\"é\"}\n\n{broken\n[2]\n"),
              "[{\"a\":1},{\"b\":\"é\"},null,[2]]");
    EXPECT_EQ(ChunkFileMessageSender::PayloadOf(""), "[]");
}

TEST_F(ChunkFileUpload, PostsTheWholeFileAsOneArrayThenDeletesIt)
{
    ScriptedHttpServer server;
    // Over two blocks, with a two-byte character across the first boundary.
    std::string text = "{\"msg\":\"" + std::string(2048 - 9, 'x') + "é\"}\n{\"n\":1}\n";
    telemetry_test::touch(chunkPath(T0 - 10), text);
    start(server.url("/log"));
    framesUntil("the file is uploaded and deleted", [&] { return !fs::exists(chunkPath(T0 - 10)); });

    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].target, "/log");
    const auto body = nlohmann::json::parse(seen[0].body);
    ASSERT_EQ(body.size(), 2u);
    EXPECT_EQ(body[0]["msg"].get<std::string>(), std::string(2048 - 9, 'x') + "é");
    EXPECT_EQ(body[1]["n"], 1);
    framesUntil("the name is released", [&] { return events.TransfersIdle() && !events.SendQueue().IsClaimed(chunkPath(T0 - 10)); });
}

// A file too big for one request goes in several, each under the limit, in
// order; a record over the limit on its own is dropped, not retried for ever,
// and the file's other records all arrive once.
TEST_F(ChunkFileUpload, AFileOverTheBodyLimitGoesInPartsAndARecordTooBigAloneIsDropped)
{
    ScriptedHttpServer server;
    constexpr std::size_t kLimit = 64;
    std::string text;
    for (int n = 0; n < 12; ++n) {
        text += "{\"n\":" + std::to_string(n) + "}\n";
        if (n == 5)
            text += "{\"n\":99,\"big\":\"" + std::string(kLimit, 'x') + "\"}\n";
    }
    telemetry_test::touch(chunkPath(T0 - 10), text);
    start(server.url("/log"));
    events.Sender().SetPayloadLimit(kLimit);
    std::vector<std::string> warnings;
    auto previous = Pellix::Log::setHook([&](Pellix::Log::Level, std::string_view m) { warnings.emplace_back(m); });
    framesUntil("the file is uploaded and deleted", [&] { return !fs::exists(chunkPath(T0 - 10)); });
    Pellix::Log::setHook(previous);

    const auto seen = server.requests();
    ASSERT_GT(seen.size(), 1u);
    std::vector<int> order;
    for (const auto& rq : seen) {
        EXPECT_LE(rq.body.size(), kLimit);
        for (const auto& rec : nlohmann::json::parse(rq.body))
            order.push_back(rec.at("n").get<int>());
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    ASSERT_EQ(std::count_if(warnings.begin(), warnings.end(),
                            [](const std::string& w) { return w.find("1 record(s)") != std::string::npos; }),
              1);
}

// Every other request fails: each failed file comes back 30 seconds later,
// the other files go in between, nothing is deleted before the server took
// it, and every record arrives exactly once.
TEST_F(ChunkFileUpload, FailingEveryOtherRequestRetriesAfter30SecondsAndLosesNothing)
{
    ScriptedHttpServer server([](int n, const ScriptedHttpServer::Seen&) { return ScriptedHttpServer::Answer{n % 2 ? 500 : 200, 0, {}}; });
    constexpr int kFiles = 6, kPerFile = 3;
    std::vector<std::string> files;
    for (int f = 0; f < kFiles; ++f)
        files.push_back(writeChunk(T0 - 100 + f, f * kPerFile, kPerFile));
    start(server.url("/log"));

    auto checkNothingDeletedEarly = [&] {
        const auto got = stored(server.requests());
        for (int f = 0; f < kFiles; ++f)
            if (!fs::exists(files[static_cast<std::size_t>(f)])) {
                ASSERT_TRUE(got.count(f * kPerFile)) << "file " << f << " deleted before it was stored";
            }
    };
    // The first pass: all six tried once, three fail and wait for their retry.
    framesUntil("every file was tried once", [&] {
        checkNothingDeletedEarly();
        return server.answered() == kFiles && events.TransfersIdle();
    });
    EXPECT_EQ(events.Sender().PendingRetries(), 3u);
    const auto order = server.requests();
    for (int i = 0; i < kFiles; ++i) // oldest first, the failed ones did not hold up the others
        EXPECT_EQ(nlohmann::json::parse(order[static_cast<std::size_t>(i)].body)[0]["n"], i * kPerFile);

    clock.advance(29.5);
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_EQ(server.answered(), kFiles) << "retried before 30 seconds";

    // Retries keep failing every other time; each round waits 30 seconds more.
    for (int round = 0; round < 6 && events.Sender().PendingRetries() > 0; ++round) {
        clock.advance(30.5);
        framesUntil("the retries of this round are answered", [&] {
            checkNothingDeletedEarly();
            return events.TransfersIdle();
        });
    }
    for (const auto& f : files)
        EXPECT_FALSE(fs::exists(f)) << f;
    const auto got = stored(server.requests());
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kFiles * kPerFile));
    for (const auto& [n, times] : got)
        EXPECT_EQ(times, 1) << "record " << n;
}

// A server slower than the time-out counts as failed: the file stays and is
// sent again 30 seconds later. One answered in time is a success, however
// slow. (The game's time-out is 12 seconds; here it is scaled down.)
TEST_F(ChunkFileUpload, SlowServerKeepsTheFileUntilAnUploadSucceeds)
{
    ScriptedHttpServer server([](int n, const ScriptedHttpServer::Seen&) {
        return ScriptedHttpServer::Answer{200, n == 0 ? 3.0 : 0.3, {}};
    });
    const std::string file = writeChunk(T0 - 5, 0, 2);
    start(server.url("/log"));
    events.Sender().SetRequestTimeout(1.0);

    framesUntil("the slow upload times out", [&] { return events.Sender().PendingRetries() == 1; });
    EXPECT_TRUE(fs::exists(file));
    clock.advance(31);
    framesUntil("the retry succeeds and the file is deleted", [&] { return !fs::exists(file); });
    EXPECT_EQ(events.Sender().PendingRetries(), 0u);
    const auto seen = server.requests(); // the timed-out one may still be sleeping
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(nlohmann::json::parse(seen.back().body).size(), 2u);
}

TEST_F(ChunkFileUpload, UnreadableFileIsDroppedForThisRunAndKept)
{
    ScriptedHttpServer server;
    const std::string good = writeChunk(T0 - 10, 0, 1);
    start(server.url("/log"));
    const std::string unreadable = chunkPath(T0 - 5); // a folder: opens, but reading it fails
    fs::create_directory(unreadable);
    events.SendQueue().EnqueueFilepath(unreadable);
    framesUntil("the readable file is uploaded", [&] { return !fs::exists(good) && events.TransfersIdle(); });
    EXPECT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(events.Sender().PendingRetries(), 0u);
    EXPECT_TRUE(fs::exists(unreadable));
    EXPECT_FALSE(events.SendQueue().IsClaimed(unreadable));
}

TEST(ChunkFileJanitorTest, ExpiresTheOldestDownTo1750Every30Seconds)
{
    engine::ManualClock clock{static_cast<double>(T0)};
    engine::ScopedClock scoped{clock};
    engine::testing::TempDir dir{"janitor"};
    for (int i = 0; i < 2600; ++i)
        telemetry_test::touch(dir.path() / ChunkFileMessageWriter::FileName("logs", T0 - 5000 + i));
    telemetry_test::touch(dir.path() / ChunkFileMessageWriter::FileName("events", T0 - 9999));
    std::vector<std::string> warnings;
    auto old = Pellix::Log::setHook([&](Pellix::Log::Level, std::string_view m) { warnings.emplace_back(m); });

    engine::JobPool jobs{1};
    ChunkFileJanitor janitor(dir.path(), jobs);
    janitor.SetBasename("logs");
    clock.advance(29.9);
    janitor.Update();
    EXPECT_FALSE(janitor.IsJobActive());
    clock.advance(0.2);
    janitor.Update();
    ASSERT_TRUE(janitor.IsJobActive());
    engine::testing::waitUntil("the expire job finishes", [&] {
        janitor.Update();
        return !janitor.IsJobActive();
    });
    Pellix::Log::setHook(old);

    const auto left = ChunkFileSystem::GetChunkFilepaths(dir.path(), "logs");
    ASSERT_EQ(left.size(), 1750u);
    EXPECT_EQ(left.front(), (dir.path() / ChunkFileMessageWriter::FileName("logs", T0 - 5000 + 850)).string());
    EXPECT_EQ(ChunkFileSystem::GetChunkFilepaths(dir.path(), "events").size(), 1u);
    ASSERT_EQ(warnings.size(), 851u);
    EXPECT_EQ(warnings[0], "ChunkFileMessageWriter: Too many chunk files on disk... Expiring oldest (750) files first.");
    EXPECT_EQ(warnings[1].rfind("ExpireChunkFileJob removing file: ", 0), 0u);
}
