// Upload of queued telemetry chunk files to a log endpoint on loopback, in
// MB/s of chunk file bytes: the record stream's sender (block reads on a
// background job, one upload in flight, the deleter behind it), stepped as
// fast as it goes and stepped once per 60 fps frame, next to a raw loop that
// POSTs the same request bodies to the same server one after another (what
// the server ingests when nothing else is in the way).
//
// The server: a running tesra-server when TESRA_BENCH_SERVER names its base
// URL (its /log stores what it gets), else a loopback HTTP server in this
// process that answers 200 to everything.
//
//   ./build/release/bench/bench_telemetry --benchmark_filter=Upload

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "engine/net/WebClient.h"
#include "engine/time/Clock.h"
#include "telemetry/ChunkFileSystem.h"
#include "tests/support/ScriptedHttpServer.h"
#include "tests/support/TempDir.h"

using namespace Pellix::LogStream;
namespace fs = std::filesystem;

namespace {

constexpr int FILES = 40;

// A chunk file as the game leaves it: event records up to the size limit.
std::string chunkText()
{
    const std::string rec = R"({"msg":"FoundWord","method":"event","app":"client","meta":{"@device_id":"5e0b7d3c9a1f4e2d8b6a0c7f1e3d5b9a","@account_id":"q3Jx0VtXkUe6d0mY2bQf8w","@link_id":"Zr5Wc1nHq0Ke9yT3uLp7vA","@timestamp":1767225600,"@boot_id":"hT6xQe2LzU0aWc9mBv4NrA","@foreground_id":"Kp2Lx9QwE3rT6yU1iO8aSd","@platform":"linux","@version":53,"@country":"US","BoardID":"hT6xQe2LzU0aWc9mBv4NrA","LevelID":12,"Version":3,"Word":"PLANET","IsBonus":false}})"
                            "\n";
    std::string text;
    while (text.size() + rec.size() <= ChunkFileMessageWriter::MAX_FILE_BYTES)
        text += rec;
    return text;
}

struct Sink {
    Sink()
    {
        ::setenv("no_proxy", "127.0.0.1", 1);
        if (const char* url = std::getenv("TESRA_BENCH_SERVER"))
            endpoint = std::string(url) + "/log";
        else {
            local = std::make_unique<engine::testing::ScriptedHttpServer>();
            endpoint = local->url("/log");
        }
    }
    std::unique_ptr<engine::testing::ScriptedHttpServer> local;
    std::string endpoint;
};

Sink& sink()
{
    static Sink s;
    return s;
}

void upload(benchmark::State& state, bool paced, int files)
{
    const std::string text = chunkText();
    double bytes = 0, frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        engine::testing::TempDir dir{"bench-upload"};
        for (int i = 0; i < files; ++i)
            std::ofstream(dir / ChunkFileMessageWriter::FileName("events", 1700000000 + i), std::ios::binary) << text;
        engine::WebClient client;
        engine::JobPool jobs{2};
        ChunkFileSystem events;
        events.Init("events", sink().endpoint, dir.path(), &jobs);
        events.Sender().SetWebClient(&client);
        state.ResumeTiming();
        auto next = std::chrono::steady_clock::now();
        while (!events.TransfersIdle() || events.Sender().GetState() != ChunkFileMessageSender::State::IDLE) {
            events.Update();
            client.pump();
            ++frames;
            if (paced) {
                next += std::chrono::microseconds(16667);
                std::this_thread::sleep_until(next);
            }
            if (events.Sender().PendingRetries() > 0) {
                state.SkipWithError("an upload failed");
                break;
            }
        }
        bytes += static_cast<double>(text.size()) * files;
    }
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
    state.counters["frames/file"] = frames / (static_cast<double>(state.iterations()) * files);
}

void BM_UploadQueuedChunkFiles(benchmark::State& state) { upload(state, false, FILES); }
void BM_UploadQueuedChunkFilesAt60fps(benchmark::State& state) { upload(state, true, 6); }

// The same bodies POSTed back to back, without files, jobs or frames.
void BM_RawLogPostLoop(benchmark::State& state)
{
    const std::string body = ChunkFileMessageSender::PayloadOf(chunkText());
    const double fileBytes = static_cast<double>(chunkText().size());
    engine::WebClient client;
    double bytes = 0;
    for (auto _ : state) {
        for (int i = 0; i < FILES; ++i) {
            bool done = false, ok = false;
            engine::WebRequest rq = engine::WebRequest::post(sink().endpoint, body, "application/json");
            rq.timeoutSeconds = 12;
            auto h = client.send(std::move(rq), [&](engine::WebResponse& r) { done = true, ok = r.ok(); });
            while (!done)
                client.pump();
            if (!ok) {
                state.SkipWithError("a POST failed");
                return;
            }
        }
        bytes += fileBytes * FILES;
    }
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6, benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_UploadQueuedChunkFiles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UploadQueuedChunkFilesAt60fps)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_RawLogPostLoop)->Unit(benchmark::kMillisecond)->UseRealTime();
