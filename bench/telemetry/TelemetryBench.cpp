// Cost of one telemetry event: building the record with its metadata and
// appending it to the chunk file, next to the same lines appended with plain
// write() calls.
//
//   ./build/release/bench/bench_telemetry

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "telemetry/Stream.h"

using namespace Pellix::LogStream;
namespace fs = std::filesystem;

namespace {

constexpr int RECORDS = 200000;

class ScratchDir {
public:
    ScratchDir()
    {
        std::string tmpl = (fs::temp_directory_path() / "tesra-bench-telemetry-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "mkdtemp");
        path = tmpl;
    }
    ~ScratchDir() { fs::remove_all(path); }
    fs::path path;
};

void configure(Stream& stream, const fs::path& root)
{
    // Typical values: a hashed device id, compact GUIDs for the account and
    // link ids.
    stream.SetMetaDataSources({
        .deviceId = [] { return std::string("5e0b7d3c9a1f4e2d8b6a0c7f1e3d5b9a"); },
        .accountId = [] { return std::string("q3Jx0VtXkUe6d0mY2bQf8w"); },
        .linkId = [] { return std::string("Zr5Wc1nHq0Ke9yT3uLp7vA"); },
        .platformName = [] { return std::string("linux"); },
        .clientVersion = [] { return 53; },
        .countryCode = [] { return std::string("US"); },
    });
    stream.Configure("http://127.0.0.1:1/log", root);
}

const std::string BOARD_ID = "hT6xQe2LzU0aWc9mBv4NrA";

Pellix::Document foundWord(std::int64_t level)
{
    return Pellix::Document{{"BoardID", BOARD_ID}, {"LevelID", level}, {"Version", 3},
                            {"Word", "PLANET"}, {"IsBonus", false}};
}

// The size of one record line as WriteEvent writes it.
std::size_t recordLineSize()
{
    ScratchDir dir;
    Stream stream;
    configure(stream, dir.path);
    stream.WriteEvent("FoundWord", foundWord(100));
    return static_cast<std::size_t>(stream.EventsChunkFileSystem().Writer().BytesWritten());
}

// A typical five-field event, its fields built by the caller on every call.
void BM_WriteEvent(benchmark::State& state)
{
    ScratchDir dir;
    Stream stream;
    configure(stream, dir.path);
    std::int64_t level = 100;
    for (auto _ : state)
        stream.WriteEvent("FoundWord", foundWord(level++ % 1000));
    state.SetItemsProcessed(state.iterations());
    state.counters["line_bytes"] = static_cast<double>(recordLineSize());
}

// The same with the caller's fields built once.
void BM_WriteEventPrebuiltFields(benchmark::State& state)
{
    ScratchDir dir;
    Stream stream;
    configure(stream, dir.path);
    const Pellix::Document fields = foundWord(100);
    for (auto _ : state)
        stream.WriteEvent("FoundWord", fields);
    state.SetItemsProcessed(state.iterations());
}

// The floor: lines of the same size appended with plain write() calls,
// starting a new file every 51199 bytes as the chunk files do.
void BM_PlainWriteSameLines(benchmark::State& state)
{
    ScratchDir dir;
    const std::string line = std::string(recordLineSize() - 1, 'x') + "\n";
    int files = 0;
    auto openNext = [&] {
        const std::string p = (dir.path / ("plain." + std::to_string(files++) + ".chunk")).string();
        return ::open(p.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    };
    int fd = openNext();
    std::size_t inFile = 0;
    for (auto _ : state) {
        if (inFile + line.size() > 51199) {
            ::close(fd);
            fd = openNext();
            inFile = 0;
        }
        if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
            state.SkipWithError("write failed");
        inFile += line.size();
    }
    ::close(fd);
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_WriteEvent)->Iterations(RECORDS)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_WriteEventPrebuiltFields)->Iterations(RECORDS)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();
BENCHMARK(BM_PlainWriteSameLines)->Iterations(RECORDS)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

BENCHMARK_MAIN();
