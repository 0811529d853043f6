// The account survives the game being killed at any moment.
//
// A child process loads the account and performs a stream of writes; the
// parent kills it with SIGKILL at a random moment among them, two hundred
// times in a row, each child continuing the account the previous one
// left. After every kill a fresh store must load a valid document whose
// values are those after the last write the child reported complete, or after
// the one that was under way, and an unsynced list that agrees with it. It
// must never start a new account.
//
// The parent replays each child's stream (same seed) on a small model of the
// store's bookkeeping to know what the document and the list must hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iostream>
#include <random>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

#include "AccountTestSupport.h"
#include "account/AccountManager.h"
#include "account/ReplacedFileCloser.h"
#include "core/Convert.h"
#include "tests/support/ForkedChild.h"
#include "tests/support/TempDir.h"

using Pellix::AccountManager;
using Pellix::Convert;
using Pellix::Document;
using Pellix::Value;
using engine::testing::ForkedChild;
namespace fs = std::filesystem;

namespace {

const char* const kFamilies[] = {"funds", "progression", "meta", "sales", "stats"};

struct Op {
    enum Kind { Set, Increment, Delete, Sent } kind;
    std::string family, leaf;
    int value = 0;
};

Op nextOp(std::mt19937_64& rng) {
    Op op;
    const int roll = static_cast<int>(rng() % 100);
    op.kind = roll < 45 ? Op::Set : roll < 80 ? Op::Increment : roll < 97 ? Op::Delete : Op::Sent;
    op.family = kFamilies[rng() % std::size(kFamilies)];
    op.leaf = "k" + std::to_string(rng() % 30);
    op.value = static_cast<int>(rng() % 2001) - 1000;
    return op;
}

void apply(AccountManager& m, const Op& op) {
    const std::string key = op.family + "." + op.leaf;
    switch (op.kind) {
    case Op::Set: m.SetValue(key, op.value, "crash-test"); break;
    case Op::Increment: m.IncrementValue(key, op.value, 0, "crash-test"); break;
    case Op::Delete: m.SetValue(key, nullptr, nullptr); break;
    case Op::Sent: m._clearUnsynced(); break;  // what a completed send leaves
    }
}

// What the store must hold after each write: the document and the unsynced
// list, kept by the same rules for these two-level keys.
struct Model {
    Document doc;
    std::vector<std::string> unsynced;
    std::int64_t now = 0;

    void record(const std::string& k) {
        if (std::find(unsynced.begin(), unsynced.end(), k) == unsynced.end()) unsynced.push_back(k);
    }
    void set(const Op& op, const Value& v) {
        Value* family = doc.find(op.family);
        if (!family && !v.isNull()) {
            record(op.family);
            family = &doc.set(op.family, Document());
        }
        if (family) {
            Document& f = family->asDocument();
            if (!v.isNull()) {
                record(op.family + "." + op.leaf);
                f.set(op.leaf, v);
            } else if (f.contains(op.leaf)) {
                record(op.family + "." + op.leaf);
                f.erase(op.leaf);
            }
        }
        record("_lut");
        doc.set("_lut", now);
    }
    void apply(const Op& op) {
        switch (op.kind) {
        case Op::Set: set(op, op.value); break;
        case Op::Increment: {
            double cur = 0;
            if (const Value* f = doc.find(op.family))
                if (const Value* v = f->asDocument().find(op.leaf)) cur = v->to<double>();
            set(op, cur + op.value);
            break;
        }
        case Op::Delete: set(op, Value()); break;
        case Op::Sent: unsynced.clear(); break;
        }
    }
};

std::vector<std::pair<std::string, Value>> startingAccount() {
    auto values = accounttest::gameDefaults();
    values.emplace_back("progression.snapshot", std::string(400, 's'));
    return values;
}

constexpr long kMaxWritesPerChild = 250;

// Reports -1 once the account is loaded, then the index of each write as it
// completes.
[[noreturn]] void runChild(ForkedChild::Reporter& report, std::uint64_t seed) {
    // The child writes exactly as the game does, syncing and closing replaced
    // versions in the background. Its copies of those background threads may
    // have no thread behind them (fork copies only the calling thread); their
    // jobs then wait, each holding a descriptor, until the kill. What a kill
    // leaves is what was handed to the kernel, which needs no sync; the cap
    // and a raised descriptor limit keep the descriptors in bounds.
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    Pellix::Log::setHook([](Pellix::Log::Level, std::string_view) {});
    try {
        AccountManager m;
        m.Init(startingAccount, false);
        std::mt19937_64 rng(seed);
        report.send(-1L);
        for (long i = 0; i < kMaxWritesPerChild; ++i) {
            apply(m, nextOp(rng));
            report.send(i);
        }
        for (;;) ::pause();
    } catch (...) {
        ::_exit(3);
    }
}

} // namespace

TEST(AccountCrashTest, KilledAtRandomMomentsTheAccountIsAlwaysTheLastOrPreviousWrite) {
    engine::testing::TempDir temp("account-crash");
    const fs::path& dir = temp.path();
    engine::Storage::setDataDir(dir);
    engine::ManualClock clock(1767225600.0);
    engine::ScopedClock useClock(clock);
    Pellix::Log::Hook previousHook = Pellix::Log::setHook([](Pellix::Log::Level, std::string_view) {});

    Model model;
    model.now = static_cast<std::int64_t>(clock.wallClock());
    std::string aid;
    {
        AccountManager m;
        m.Init(startingAccount, false);
        aid = *m.AccountID();
        model.doc = m.Account().doc();
        model.unsynced = m.Unsynced();
    }

    std::mt19937_64 rng(20260101);
    long totalWrites = 0;
    int killedMidStream = 0, inFlightLanded = 0, ranOut = 0;
    for (int run = 0; run < 200; ++run) {
        const std::uint64_t seed = rng();
        // The kill comes a random moment after a random number of completed
        // writes (-1: right after the load), counted rather than timed, so
        // that it lands among the writes however slow the machine is.
        const long killAfter = static_cast<long>(rng() % 8) - 1;
        const auto delay = std::chrono::microseconds(rng() % 1000);
        engine::AtomicFile::syncAll();  // no background job in flight while forking
        Pellix::ReplacedFileCloser::drain();

        ForkedChild child([seed](ForkedChild::Reporter& report) { runChild(report, seed); });
        long done = -2;
        while (done < killAfter) {
            std::optional<long> report = child.receive<long>();
            ASSERT_TRUE(report) << "the child failed on its own, run " << run;
            done = *report;
        }
        std::this_thread::sleep_for(delay);
        ASSERT_TRUE(child.kill().killed()) << "the child failed on its own, run " << run;
        const long last = child.last<long>().value_or(done);

        // Replay the child's stream up to the write that may have been under way.
        std::mt19937_64 childRng(seed);
        Model before = model;  // after write `last`
        for (long i = 0; i <= last; ++i) before.apply(nextOp(childRng));
        Model after = before;  // after write `last + 1`
        after.apply(nextOp(childRng));

        AccountManager loaded;
        loaded.Init(startingAccount, false);
        ASSERT_EQ(loaded.AccountID(), aid) << "a new account was started, run " << run;
        const Document& doc = loaded.Account().doc();
        const auto& unsynced = loaded.Unsynced();
        const bool isBefore = doc == before.doc && (unsynced == before.unsynced || unsynced == after.unsynced);
        const bool isAfter = doc == after.doc && unsynced == after.unsynced;
        ASSERT_TRUE(isBefore || isAfter) << "run " << run << ", last completed write " << last << "\nloaded:   "
                                         << Convert::jsonEncode(doc) << "\nexpected: " << Convert::jsonEncode(before.doc)
                                         << "\n      or: " << Convert::jsonEncode(after.doc);
        inFlightLanded += isAfter && !isBefore;
        ranOut += last + 1 == kMaxWritesPerChild;
        totalWrites += last + 1;
        killedMidStream += last >= 0;

        model.doc = doc;
        model.unsynced = unsynced;
    }
    int leftovers = 0;  // temporary files of writes the kill interrupted
    for (const auto& e : fs::directory_iterator(dir)) {
        EXPECT_EQ(e.path().filename().string().find("unreadable"), std::string::npos) << e.path();
        leftovers += e.path().filename().string().find(".tmp") != std::string::npos;
    }
    // The kills must have landed among the writes, not only before them.
    EXPECT_GE(killedMidStream, 50);
    EXPECT_GE(totalWrites, 200);
    std::cout << "[ crash    ] " << totalWrites << " writes in 200 runs; " << killedMidStream
              << " kills inside the stream; " << inFlightLanded << " kept the write that was under way; " << ranOut
              << " children finished their stream before the kill; " << leftovers << " temporary files left behind\n";

    Pellix::Log::setHook(std::move(previousHook));
    engine::Storage::setDataDir({});
}
