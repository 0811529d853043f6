// Cost of one account write on the main thread: SetValue on a realistic 3 KB
// account document, including its file writes ("Unsynced" and "Account",
// each an atomic replacement whose fsync runs on the background thread),
// next to writing the same bytes once with plain open/write/close.
//
//   ./build/release/bench/bench_account
//   TMPDIR=/dev/shm ./build/release/bench/bench_account   (on tmpfs: no disk in the figures)
//
// The benchmarks run in bursts of ten writes (what a won level writes) and
// let the background fsyncs drain between bursts, untimed, as the frames
// after a victory would.

#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "account/AccountManager.h"
#include "account/ReplacedFileCloser.h"
#include "core/Convert.h"
#include "core/JsonWriter.h"
#include "core/Log.h"
#include "engine/storage/Storage.h"

using Pellix::AccountManager;
using Pellix::Document;
using Pellix::Value;
namespace fs = std::filesystem;

namespace {

constexpr int BURST = 10;

class ScratchDir {
public:
    ScratchDir() {
        std::string tmpl = (fs::temp_directory_path() / "tesra-bench-account-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp");
        path = tmpl;
        engine::Storage::setDataDir(path);
    }
    ~ScratchDir() {
        engine::AtomicFile::syncAll();
        Pellix::ReplacedFileCloser::drain();
        engine::Storage::setDataDir({});
        fs::remove_all(path);
    }
    fs::path path;
};

// A board in progress as the progression saves it: a JSON text inside the
// account (so its quotes are escaped once more in the file).
std::string savedBoard(int words) {
    std::string s = R"({"boardID":"hT6xQe2LzU0aWc9mBv4NrA","level":57,"type":0,"words":[)";
    for (int i = 0; i < words; ++i) {
        if (i) s += ',';
        s += R"({"w":"PLANET","x":)" + std::to_string(i % 7) + R"(,"y":)" + std::to_string(i / 7) +
             R"(,"d":1,"g":[true,false,true,true,false,true]})";
    }
    s += R"(],"bonus":["PLANE","PANEL","LANE"],"hints":2})";
    return s;
}

// The account of a player some weeks in: about 3 KB of compact JSON.
std::vector<std::pair<std::string, Value>> realisticAccount() {
    std::vector<std::pair<std::string, Value>> v = {
        {"funds.gold", 1835},
        {"funds.brainpower", 412},
        {"funds.random_tip", 3},
        {"funds.target_tip", 1},
        {"funds.multi_tip", 2},
        {"funds.remove_ads", 0},
        {"progression.level", 57},
        {"progression.apex", 57},
        {"progression.stars", 14},
        {"progression.dailyTimestamp", std::int64_t{1767139200}},
        {"progression.snapshot", savedBoard(12)},
        {"progression.dailySnapshot", savedBoard(4)},
        {"settings.music", 1},
        {"settings.sound", 1},
        {"meta.starRating", 5},
        {"meta.referralReward", false},
        {"meta.last_daily_reward_day", 364},
        {"meta.last_daily_reward_year", 2025},
        {"meta.subscription_active", 0},
        {"sales.adSalePopupAttempts", 2},
        {"sales.hudRewardedVideoMultiplierIndex", 1},
        {"sales.hudRewardedVideoRefreshTime", 1767225000.0},
        {"sales.onResumeAdRefreshTime", 1767224000.0},
        {"sales.salePopupRefreshTime", 1767200000.0},
        {"sales.purchaseHistory.coins_500", 2},
        {"sales.purchaseHistory.starter_pack", 1},
        {"sales.saleStart.starter_pack", 1767100000.0},
        {"event.rank", 14},
        {"event.endTime", std::int64_t{1767312000000}},
        {"fbreward", true},
        {"total_spend", 4.98},
        {"eventUserName", "Wordsmith"},
        {"eventUserImg", 3},
        {"_lid", "10223344556677889"},
        {"_experiments.hint_price", "B"},
        {"_experiments.daily_layout", "A"},
    };
    for (const char* t : {"intro", "wheel", "bonus", "hint_random", "hint_target", "hint_multi", "daily", "event"})
        v.emplace_back(std::string("tutorial.") + t, true);
    for (const char* g : {"Zr5Wc1nHq0Ke9yT3uLp7vA", "q3Jx0VtXkUe6d0mY2bQf8w"})
        v.emplace_back(std::string("extdata.awarded.") + g, std::int64_t{1767000000});
    return v;
}

struct Fixture {
    ScratchDir dir;
    AccountManager store;
    Fixture() {
        Pellix::Log::setDebugEnabled(false);
        store.Init(realisticAccount, false);
        store._markResolved();
    }
    std::size_t accountBytes() { return Pellix::Convert::jsonEncode(store.Account().doc()).size(); }
};

void perWrite(benchmark::State& state, int writesPerIteration) {
    state.counters["per_write"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * writesPerIteration,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The common case: a fund changes; its key is already in the unsynced list,
// so only "Account" changes on disk.
void BM_SetValue(benchmark::State& state) {
    Fixture f;
    int gold = 1835;
    for (auto _ : state) {
        for (int i = 0; i < BURST; ++i) f.store.SetValue("funds.gold", ++gold, "bench");
        state.PauseTiming();
        engine::AtomicFile::syncAll();
        Pellix::ReplacedFileCloser::drain();
        state.ResumeTiming();
    }
    perWrite(state, BURST);
    state.counters["account_bytes"] = static_cast<double>(f.accountBytes());
}
BENCHMARK(BM_SetValue)->UseRealTime()->Unit(benchmark::kMicrosecond);

// One write on its own, as most writes are (a hint bought, a tutorial
// closed): the background sync of the previous one has finished.
void BM_SetValueIsolated(benchmark::State& state) {
    Fixture f;
    int gold = 1835;
    for (auto _ : state) {
        f.store.SetValue("funds.gold", ++gold, "bench");
        state.PauseTiming();
        engine::AtomicFile::syncAll();
        Pellix::ReplacedFileCloser::drain();
        state.ResumeTiming();
    }
    perWrite(state, 1);
}
BENCHMARK(BM_SetValueIsolated)->UseRealTime()->Unit(benchmark::kMicrosecond);

// A won level after the last send: each of its ten writes records a key the
// unsynced list does not hold yet, so both files are rewritten every time.
void BM_SetValueNewUnsyncedKey(benchmark::State& state) {
    static const char* const victory[BURST - 2] = {"progression.level", "progression.apex",  "progression.stars",
                                                   "funds.gold",        "funds.brainpower",  "event.rank",
                                                   "meta.starRating",   "sales.adSalePopupAttempts"};
    Fixture f;
    const std::string board = savedBoard(12);
    int value = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.store._clearUnsynced();
        engine::AtomicFile::syncAll();
        Pellix::ReplacedFileCloser::drain();
        state.ResumeTiming();
        for (const char* key : victory) f.store.SetValue(key, ++value, nullptr);
        f.store.SetValue("progression.snapshot", board + std::to_string(value), nullptr);
        f.store.SetValue("tutorial.intro", value % 2 == 0, nullptr);
    }
    perWrite(state, BURST);
}
BENCHMARK(BM_SetValueNewUnsyncedKey)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The same bytes as the "Account" file, written once with plain POSIX calls.
void BM_PlainPosixWrite(benchmark::State& state) {
    Fixture f;
    const std::string bytes = Pellix::Convert::jsonEncode(f.store.Account().doc());
    const std::string path = (f.dir.path / "plain").string();
    for (auto _ : state) {
        for (int i = 0; i < BURST; ++i) {
            int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                state.SkipWithError("write failed");
            ::close(fd);
        }
    }
    perWrite(state, BURST);
}
BENCHMARK(BM_PlainPosixWrite)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The reference for an atomic replacement: the same bytes into a temporary
// file renamed over the target, with plain POSIX calls and no fsync.
void BM_PlainWriteRename(benchmark::State& state) {
    Fixture f;
    const std::string bytes = Pellix::Convert::jsonEncode(f.store.Account().doc());
    const std::string path = (f.dir.path / "plain").string(), tmp = path + ".tmp";
    for (auto _ : state) {
        for (int i = 0; i < BURST; ++i) {
            int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
                state.SkipWithError("write failed");
            ::close(fd);
            if (::rename(tmp.c_str(), path.c_str()) != 0) state.SkipWithError("rename failed");
        }
    }
    perWrite(state, BURST);
}
BENCHMARK(BM_PlainWriteRename)->UseRealTime()->Unit(benchmark::kMicrosecond);

// The pieces: one atomic replacement of the same bytes, and the encoding alone.
void BM_AtomicFileWrite(benchmark::State& state) {
    Fixture f;
    const std::string bytes = Pellix::Convert::jsonEncode(f.store.Account().doc());
    const fs::path path = f.dir.path / "atomic";
    for (auto _ : state) {
        for (int i = 0; i < BURST; ++i) engine::AtomicFile::write(path, bytes);
        state.PauseTiming();
        engine::AtomicFile::syncAll();
        Pellix::ReplacedFileCloser::drain();
        state.ResumeTiming();
    }
    perWrite(state, BURST);
}
BENCHMARK(BM_AtomicFileWrite)->UseRealTime()->Unit(benchmark::kMicrosecond);

// One replacement on its own, with and without the old version held open
// across the rename (what the store does): the difference is the eviction of
// the old file inside the rename.
void atomicIsolated(benchmark::State& state, bool hold) {
    Fixture f;
    const std::string bytes = Pellix::Convert::jsonEncode(f.store.Account().doc());
    const std::string path = (f.dir.path / "atomic").string();
    engine::AtomicFile::write(path, bytes);
    for (auto _ : state) {
        const int old = hold ? Pellix::ReplacedFileCloser::hold(path) : -1;
        engine::AtomicFile::write(path, bytes);
        Pellix::ReplacedFileCloser::release(old);
        state.PauseTiming();
        engine::AtomicFile::syncAll();
        Pellix::ReplacedFileCloser::drain();
        state.ResumeTiming();
    }
}
void BM_AtomicFileWriteIsolated(benchmark::State& state) { atomicIsolated(state, false); }
void BM_AtomicFileWriteIsolatedHeld(benchmark::State& state) { atomicIsolated(state, true); }
BENCHMARK(BM_AtomicFileWriteIsolated)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AtomicFileWriteIsolatedHeld)->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_EncodeAccount(benchmark::State& state) {
    Fixture f;
    std::string out;
    for (auto _ : state) {
        out.clear();
        Pellix::JsonWriter(out, false).write(f.store.Account().doc());
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_EncodeAccount)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
