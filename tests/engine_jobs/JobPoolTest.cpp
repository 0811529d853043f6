/*
 * Drives a job pool through its public interface: jobs go in with schedule() or run(), and the
 * tests follow them through the returned handles or by awaiting them in a task. The job types
 * record what happened in their own fields or through pointers to atomics that the test owns.
 * Where a worker has to be kept busy, a promise and its shared future act as a gate, and
 * eventually() polls until the job has started before the test goes on.
 */
#include "engine/jobs/JobPool.h"

#include "engine/tasks/TaskRunner.h"
#include "engine/time/Time.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

using namespace engine;

namespace {

// Owns its input and output buffers, like the game's file jobs.
struct Checksum final : Job {
    std::string input;
    std::uint32_t sum = 0;
    std::thread::id ranOn;
    explicit Checksum(std::string in) : input(std::move(in)) {}
    void execute() override {
        ranOn = std::this_thread::get_id();
        // For "abc" the sum goes 97, 97 * 31 + 98 = 3105, 3105 * 31 + 99 = 96354. The cast keeps
        // bytes above 127 from turning negative where char is signed.
        for (const char c : input) sum = sum * 31 + static_cast<unsigned char>(c);
    }
};

// Blocks its worker until the test opens the gate.
struct Gated final : Job {
    std::shared_future<void> gate;
    std::atomic<int>* started;
    // Not owned, and optional. Set it before scheduling, since the worker reads the pointer
    // without a lock.
    std::atomic<bool>* ran = nullptr;
    Gated(std::shared_future<void> g, std::atomic<int>* s) : gate(std::move(g)), started(s) {}
    void execute() override {
        // Counted before the wait, so the count says how many jobs have begun, not how many have
        // finished.
        ++*started;
        if (ran) *ran = true;
        gate.wait();
    }
};

struct Fails final : Job {
    void execute() override { throw std::runtime_error("disk on fire"); }
};

// Whether `p` comes to hold within the tests' wait limit on the wall clock
// (a bool rather than a throw: the helper thread below uses it too).
template <class Pred>
bool eventually(Pred p) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(engine::testing::kWaitLimitSeconds);
    while (!p()) {
        // The predicate is tried before the deadline is looked at, so a condition that already
        // holds succeeds whatever the limit.
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

TEST(JobPool, PolledJobRunsOnAWorkerAndKeepsItsOutputs) {
    JobPool pool;
    EXPECT_GE(pool.threadCount(), 2u);
    EXPECT_LE(pool.threadCount(), 4u);
    JobHandle<Checksum> h = pool.schedule(std::make_unique<Checksum>("tesra"));
    ASSERT_TRUE(eventually([&] { return h.isCompleted(); }));
    Checksum* r = h.result();
    ASSERT_NE(r, nullptr);
    std::uint32_t want = 0;
    for (const char c : std::string("tesra")) want = want * 31 + static_cast<unsigned char>(c);
    EXPECT_EQ(r->sum, want);
    // ranOn is a plain field; reading it here relies on the job having completed first.
    EXPECT_NE(r->ranOn, std::this_thread::get_id());
    EXPECT_EQ(&h.complete(), r) << "the handle keeps the job until released";
    h.release();
    EXPECT_FALSE(h.valid());

    auto f = pool.run([] { return std::string("from a function"); });
    EXPECT_EQ(f.complete().value, "from a function");
}

TEST(JobPool, JobsRunInParallel) {
    JobPool pool(2);
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    std::atomic<int> started{0};
    auto a = pool.schedule(std::make_unique<Gated>(gate, &started));
    auto b = pool.schedule(std::make_unique<Gated>(gate, &started));
    // With the gate shut, the count can reach 2 only if the second job starts while the first is
    // still blocked. A pool running them one by one would stay at 1 until the limit.
    EXPECT_TRUE(eventually([&] { return started == 2; })) << "both jobs are running at once";
    EXPECT_FALSE(a.isCompleted());
    // Must come before the waits: both jobs block on this gate.
    open.set_value();
    a.wait();
    b.wait();
    EXPECT_TRUE(a.isCompleted() && b.isCompleted());
}

TEST(JobPool, FailureIsRethrownOnTheMainThread) {
    JobPool pool(2);
    auto h = pool.schedule(std::make_unique<Fails>());
    h.wait();
    EXPECT_TRUE(h.isCompleted());
    EXPECT_EQ(h.result(), nullptr);
    // EXPECT_THROW checks only the type, so the inner catch compares the message and rethrows.
    EXPECT_THROW(
        {
            try {
                h.complete();
            } catch (const std::runtime_error& e) {
                EXPECT_STREQ(e.what(), "disk on fire");
                throw;
            }
        },
        std::runtime_error);
}

TEST(JobPool, ReleasedQueuedJobNeverRunsAndShutdownDropsTheQueue) {
    std::promise<void> open;
    std::shared_future<void> gate = open.get_future().share();
    std::atomic<int> started{0};
    std::atomic<bool> releasedRan{false};
    // Declared outside the pool's scope so that it can be examined after the pool is gone.
    JobHandle<Gated> leftOver;
    std::atomic<bool> armed{false};
    // Opens the gate once the pool, shutting down with its one worker busy,
    // has failed the job still queued.
    std::thread opener([&] {
        eventually([&] { return armed.load(); });
        eventually([&] { return leftOver.isCompleted(); });
        open.set_value();
    });
    {
        JobPool pool(1);
        auto busy = pool.schedule(std::make_unique<Gated>(gate, &started));
        ASSERT_TRUE(eventually([&] { return started == 1; }));
        auto job = std::make_unique<Gated>(gate, &started);
        job->ran = &releasedRan;
        auto dropped = pool.schedule(std::move(job));
        leftOver = pool.schedule(std::make_unique<Gated>(gate, &started));
        dropped.release();
        // Still 2 after the release: a released job keeps its place in the queue and is counted
        // there.
        EXPECT_EQ(pool.queued(), 2u);
        busy.release();
        // Set after leftOver is assigned; the opener touches that handle only once it sees this
        // flag, so the two threads do not race on it.
        armed = true;
    }
    opener.join();
    EXPECT_FALSE(releasedRan);
    EXPECT_EQ(started, 1);
    ASSERT_TRUE(leftOver.isCompleted());
    EXPECT_THROW(leftOver.complete(), std::runtime_error);
}

// The string is taken by value so the coroutine owns it; `pool` and `out` are references and must
// outlive the task.
Task checksumTask(JobPool& pool, std::string in, std::optional<std::uint32_t>& out) {
    std::unique_ptr<Checksum> done = co_await pool.schedule(std::make_unique<Checksum>(std::move(in)));
    out = done->sum;
}

Task gatedTask(JobPool& pool, std::shared_future<void> gate, std::atomic<int>& started, bool& after) {
    co_await pool.schedule(std::make_unique<Gated>(gate, &started));
    after = true;
}

TEST(JobPool, AwaitableFromATask) {
    Time::reset();
    JobPool pool(2);
    TaskRunner runner;
    std::optional<std::uint32_t> sum;
    runner.start(checksumTask(pool, "abc", sum));
    ASSERT_TRUE(eventually([&] {
        // Each poll plays one frame, giving the suspended task its chance to go on.
        Time::beginFrame(0.016);
        runner.resumeAll();
        return sum.has_value();
    }));
    EXPECT_EQ(*sum, (('a' * 31u) + 'b') * 31u + 'c');

    // A task stopped while its job runs lets go of the job; the job finishes
    // on its worker.
    std::promise<void> open;
    std::atomic<int> started{0};
    bool after = false;
    TaskHandle h = runner.start(gatedTask(pool, open.get_future().share(), started, after));
    // Makes sure the stop below meets a job that is running, not one still queued.
    ASSERT_TRUE(eventually([&] { return started == 1; }));
    runner.stop(h);
    open.set_value();
    auto probe = pool.run([] { return 1; });
    probe.wait();
    EXPECT_FALSE(after);
    Time::reset();
}

} // namespace
