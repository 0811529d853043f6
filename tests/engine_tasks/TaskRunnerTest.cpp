/*
 * Checks how coroutine tasks are started, resumed, awaited, stopped and unwound by a TaskRunner.
 * Starting a task runs it to its first suspension; after that each pass of resumeAll continues the
 * tasks whose wait is over. The fixture drives those passes by hand, and the small coroutines
 * record their progress in counters or logs with frame numbers, so a test can compare the exact
 * order. Time and the error handler are shared by the whole process, so they are set up and
 * cleared around each test.
 */
#include "engine/tasks/TaskRunner.h"

#include "engine/time/Clock.h"
#include "engine/time/Time.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Frames on a manual clock: every frame moves the clock and the frame time
// by dt, then resumes the runner, as the main loop does.
class Tasks : public ::testing::Test {
protected:
    void SetUp() override {
        Time::reset();
        // Rethrowing is the way to read the message out of an exception_ptr. Each entry becomes
        // "name: message", which the tests compare or search.
        TaskRunner::setErrorHandler([this](const std::string& name, std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& x) {
                errors.push_back(name + ": " + x.what());
            }
        });
    }
    void TearDown() override {
        // The handler captures this fixture but is held statically, so it has to go before the
        // fixture does.
        TaskRunner::setErrorHandler({});
        Time::reset();
    }
    void frame(double dt = 1.0 / 60) {
        // Both time sources move before the pass, so that waits are judged against the new frame's
        // time and not the last one's.
        clock.advance(dt);
        Time::beginFrame(dt);
        runner.resumeAll();
    }
    void frames(int n, double dt = 1.0 / 60) {
        for (int i = 0; i < n; ++i) frame(dt);
    }

    // Order matters: the clock must exist before it is installed, and since members die in
    // reverse, the runner unwinds its remaining tasks while the clock and the errors list still
    // exist.
    ManualClock clock;
    ScopedClock installed{clock};
    std::vector<std::string> errors;
    TaskRunner runner;
};

// Appends to a log when destroyed: shows that a task's frame was unwound.
struct Guard {
    // Not owned: the log has to outlive the coroutine frame that holds the guard, because the
    // destructor writes to it.
    std::vector<std::string>* log;
    std::string what;
    ~Guard() { log->push_back(what); }
};

// With limit 3, n is 1 after the start, 2 and 3 after the next two passes, and the third pass
// finds the loop over and ends the task. The counter is held by reference and must stay alive
// while the task can be resumed.
Task countFrames(int& n, int limit) {
    while (n < limit) {
        ++n;
        co_await nextFrame();
    }
}

TEST_F(Tasks, StartRunsFirstStepAtOnceThenOneStepPerFrame) {
    int n = 0;
    TaskHandle h = runner.start(countFrames(n, 3));
    EXPECT_EQ(n, 1);
    EXPECT_TRUE(runner.isRunning(h));
    runner.resumeAll();  // same frame: nextFrame is not ready yet
    EXPECT_EQ(n, 1);
    frame();
    EXPECT_EQ(n, 2);
    frame();
    EXPECT_EQ(n, 3);
    frame();  // leaves the loop and ends
    EXPECT_FALSE(runner.isRunning(h));
    EXPECT_EQ(runner.count(), 0u);
}

Task waitThen(bool real, double seconds, int& resumedAtFrame) {
    if (real)
        co_await waitRealSeconds(seconds);
    else
        co_await waitSeconds(seconds);
    resumedAtFrame = static_cast<int>(Time::frameCount);
}

TEST_F(Tasks, SecondsFollowScaledOrRealTime) {
    // The expected frame is the wait divided by the step. At scale 0.5 a 0.1 s frame counts 0.05
    // s, so 0.5 s takes 10 frames; at scale 0 scaled time stands still, while a real wait still
    // ends at frame 5.
    struct Case {
        bool real;
        double timeScale;
        double seconds;
        int expectFrame;  // frames of 0.1 s; -1: still waiting after 30 frames
    } cases[] = {
        {false, 1.0, 0.5, 5},
        {false, 0.5, 0.5, 10},
        {false, 0.0, 0.5, -1},
        {true, 0.0, 0.5, 5},
        {true, 2.0, 1.0, 10},
        {false, 1.0, 0.0, 1},  // zero seconds still suspends until the next pass
        {false, 1.0, 1.0, 10}, // ten steps of 0.1 add up to a hair under 1.0
    };
    for (const Case& c : cases) {
        // Brings frameCount back to 0, so the frame number the task stores is the number of frames
        // waited. The scale is set afterwards so that the reset cannot overwrite it.
        Time::reset();
        Time::timeScale = c.timeScale;
        int at = -1;
        TaskHandle h = runner.start(waitThen(c.real, c.seconds, at));
        for (int i = 0; i < 30 && at < 0; ++i) frame(0.1);
        EXPECT_EQ(at, c.expectFrame) << "real=" << c.real << " scale=" << c.timeScale
                                     << " seconds=" << c.seconds;
        // A task that is still waiting holds a reference to this iteration's local variable, so it
        // must not live into the next case.
        runner.stop(h);
    }
}

Task waitFor(std::function<bool()> pred, bool& passed) {
    co_await waitUntil(std::move(pred));
    passed = true;
}

TEST_F(Tasks, ConditionCheckedAtAwaitThenOncePerFrame) {
    bool passed = false;
    runner.start(waitFor([] { return true; }, passed));
    EXPECT_TRUE(passed) << "a condition that holds does not cost a frame";

    int checks = 0;
    bool open = false;
    passed = false;
    runner.start(waitFor([&] { ++checks; return open; }, passed));
    EXPECT_EQ(checks, 1);
    frames(3);
    // One check at the await plus one in each of three frames makes 4; the frame that opens the
    // condition adds the fifth and last.
    EXPECT_EQ(checks, 4);
    EXPECT_FALSE(passed);
    open = true;
    frame();
    EXPECT_TRUE(passed);
    frame();
    EXPECT_EQ(checks, 5) << "not checked after the task went on";
}

Task child(std::vector<std::string>& log, int steps, bool fail) {
    Guard g{&log, "child unwound"};
    for (int i = 0; i < steps; ++i) {
        log.push_back("child step " + std::to_string(i) + " @" + std::to_string(Time::frameCount));
        co_await nextFrame();
    }
    // Thrown after the steps, so with two steps the failure comes up in a resumed pass (frame 2)
    // and not while the parent is still being started.
    if (fail) throw std::runtime_error("child broke");
}

Task parent(std::vector<std::string>& log, bool fail, bool catchIt) {
    Guard g{&log, "parent unwound"};
    log.push_back("parent before @" + std::to_string(Time::frameCount));
    try {
        // The child's first step runs in the same frame as this await, and the parent goes on in
        // the same frame the child ends.
        co_await child(log, 2, fail);
    } catch (const std::exception& e) {
        // Rethrows the child's exception unchanged, so that it leaves the parent and reaches the
        // error handler.
        if (!catchIt) throw;
        log.push_back(std::string("parent caught ") + e.what());
    }
    log.push_back("parent after @" + std::to_string(Time::frameCount));
    co_await nextFrame();
    log.push_back("parent end @" + std::to_string(Time::frameCount));
}

TEST_F(Tasks, AwaitedTaskRunsInsideTheChainAndHandsBackWithoutLosingAFrame) {
    std::vector<std::string> log;
    runner.start(parent(log, false, false));
    frames(4);
    EXPECT_EQ(log, (std::vector<std::string>{"parent before @0", "child step 0 @0", "child step 1 @1",
                                             "child unwound", "parent after @2", "parent end @3",
                                             "parent unwound"}));
    EXPECT_TRUE(errors.empty());
}

TEST_F(Tasks, ExceptionFromAwaitedTaskReachesTheAwaiter) {
    std::vector<std::string> log;
    runner.start(parent(log, true, true));
    frames(4);
    // The entries before index 3 are "parent before" and the two child steps; the fatal size check
    // keeps the indexing below in range.
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[3], "child unwound");
    EXPECT_EQ(log[4], "parent caught child broke");
    EXPECT_EQ(log.back(), "parent unwound");
    EXPECT_TRUE(errors.empty());
}

TEST_F(Tasks, EscapingExceptionIsReportedWithTheNameAndOtherTasksGoOn) {
    std::vector<std::string> log;
    int n = 0;
    runner.start(parent(log, true, false), "Loader");
    runner.start(countFrames(n, 100));
    frames(5);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Loader: child broke");
    EXPECT_EQ(log.back(), "parent unwound");
    // One step at the start and one in each of five passes make 6, including frame 2, where the
    // loader fails.
    EXPECT_EQ(n, 6) << "the other task kept running through the failing frame";
    EXPECT_EQ(runner.count(), 1u);
}

Task throwsAtOnce() {
    throw std::logic_error("bad start");
    // Not reached, but it makes this function a coroutine. Without it the exception would be
    // thrown by the call itself, before the runner had a task to report on.
    co_return;
}

TEST_F(Tasks, DefaultNameIsTheCoroutineFunction) {
    TaskHandle h = runner.start(throwsAtOnce());
    // The handle is valid even though the task has already failed inside start, which reports the
    // exception instead of passing it on.
    EXPECT_TRUE(h);
    EXPECT_FALSE(runner.isRunning(h));
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("throwsAtOnce"), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("bad start"), std::string::npos);
}

TEST_F(Tasks, ThrowingConditionEndsTheTask) {
    bool passed = false;
    bool armed = false;
    TaskHandle h = runner.start(waitFor([&]() -> bool {
        if (armed) throw std::runtime_error("predicate");
        return false;
    }, passed));
    // The first check, made within start, has to return false so that the throw happens later,
    // inside a pass.
    armed = true;
    frame();
    EXPECT_FALSE(runner.isRunning(h));
    EXPECT_FALSE(passed);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("predicate"), std::string::npos);
}

TEST_F(Tasks, StopUnwindsTheTaskAndTheTaskItAwaits) {
    std::vector<std::string> log;
    TaskHandle h = runner.start(parent(log, false, false));
    frame();
    EXPECT_TRUE(runner.stop(h));
    // The child is suspended in its second step when the stop comes; the inner frame unwinds
    // before the one awaiting it, and neither reaches its "after" entries.
    EXPECT_EQ(log, (std::vector<std::string>{"parent before @0", "child step 0 @0", "child step 1 @1",
                                             "child unwound", "parent unwound"}));
    EXPECT_FALSE(runner.isRunning(h));
    EXPECT_FALSE(runner.stop(h));
    frames(3);
    EXPECT_EQ(log.size(), 5u);
}

// The name is taken by value so that it lives in the coroutine frame. The loop has no exit: only a
// stop or the runner's destruction ends this task and logs the name.
Task named(std::vector<std::string>& log, std::string name) {
    Guard g{&log, name};
    for (;;) co_await nextFrame();
}

TEST_F(Tasks, StopAllAndDestructionStopInStartOrder) {
    std::vector<std::string> log;
    runner.start(named(log, "a"));
    runner.start(named(log, "b"));
    TaskHandle c = runner.start(named(log, "c"));
    runner.stop(c);
    runner.start(named(log, "d"));
    runner.stopAll();
    // "c" comes first because it was stopped by itself; the rest follow in start order, with "d"
    // behind "b".
    EXPECT_EQ(log, (std::vector<std::string>{"c", "a", "b", "d"}));
    EXPECT_EQ(runner.count(), 0u);

    log.clear();
    {
        TaskRunner own;
        own.start(named(log, "x"));
        own.start(named(log, "y"));
    }
    EXPECT_EQ(log, (std::vector<std::string>{"x", "y"}));
}

TEST_F(Tasks, HandlesBelongToTheirRunner) {
    std::vector<std::string> log;
    TaskRunner other;
    TaskHandle h = other.start(named(log, "other"));
    EXPECT_FALSE(runner.isRunning(h));
    // A foreign handle is refused without touching the task behind it, as the next check on its
    // own runner shows.
    EXPECT_FALSE(runner.stop(h));
    EXPECT_TRUE(other.isRunning(h));
    EXPECT_FALSE(runner.isRunning(TaskHandle{}));
}

// The handle is taken by reference because it exists only once start has returned. The first await
// lets the caller assign it before stop reads it.
Task stopsItself(TaskRunner& r, TaskHandle& self, std::vector<std::string>& log) {
    Guard g{&log, "unwound"};
    co_await nextFrame();
    r.stop(self);
    log.push_back("runs on to the next suspension");
    co_await nextFrame();
    log.push_back("never");
}

TEST_F(Tasks, TaskStoppingItselfEndsAtItsNextSuspension) {
    std::vector<std::string> log;
    TaskHandle self;
    self = runner.start(stopsItself(runner, self, log));
    frame();
    EXPECT_EQ(log, (std::vector<std::string>{"runs on to the next suspension", "unwound"}));
    EXPECT_FALSE(runner.isRunning(self));
}

Task destroysItsRunner(std::unique_ptr<TaskRunner>& owner, std::vector<std::string>& log) {
    Guard g{&log, "unwound"};
    co_await nextFrame();
    // Destroys the runner from inside its own pass. The sibling is unwound right here, but this
    // running frame lasts until its next suspension.
    owner.reset();
    log.push_back("after reset");
    co_await nextFrame();
    log.push_back("never");
}

TEST_F(Tasks, TaskMayDestroyItsOwnRunner) {
    std::vector<std::string> log;
    auto owner = std::make_unique<TaskRunner>();
    TaskRunner* r = owner.get();
    r->start(destroysItsRunner(owner, log));
    r->start(named(log, "sibling"));
    // Done by hand because frame() drives the fixture's runner, not this one; the raw pointer is
    // needed since owner is null by the time the call returns.
    clock.advance(0.1);
    Time::beginFrame(0.1);
    r->resumeAll();  // the runner dies inside this call
    EXPECT_EQ(owner, nullptr);
    EXPECT_EQ(log, (std::vector<std::string>{"sibling", "after reset", "unwound"}));
}

Task starter(TaskRunner& r, int& n, std::vector<std::string>& log) {
    co_await nextFrame();
    r.start(countFrames(n, 100));
    log.push_back("started");
}

TEST_F(Tasks, TaskStartedDuringAPassRunsItsFirstStepOnly) {
    std::vector<std::string> log;
    int n = 0;
    runner.start(starter(runner, n, log));
    frame();
    // The new task took its first step inside start; had the running pass resumed it as well, n
    // would already be 2.
    EXPECT_EQ(n, 1);
    frame();
    EXPECT_EQ(n, 2);
}

Task holds(std::shared_ptr<int> p) {
    co_await nextFrame();
    ++*p;
}

TEST_F(Tasks, EmptyAndUnstartedTasks) {
    EXPECT_FALSE(runner.start(Task{}));
    auto p = std::make_shared<int>(0);
    {
        Task t = holds(p);
        EXPECT_TRUE(t.valid());
        EXPECT_FALSE(t.done());
        // Calling the coroutine copies the pointer into its frame but runs none of its body, which
        // is why the value is still 0 at the end.
        EXPECT_EQ(p.use_count(), 2) << "the frame holds its argument";
    }
    EXPECT_EQ(p.use_count(), 1) << "an unstarted frame is freed with its Task";
    EXPECT_EQ(*p, 0);
}

} // namespace
