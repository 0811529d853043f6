#pragma once
// Waiting in tests for work that runs on other threads (packaged-file reads,
// the word list, sound decoding, background jobs, web requests). Such work
// takes as long as the machine needs, not a number of frames or game seconds:
// on a busy machine a fixed span of frames passes before a worker thread got
// its turn. So a test keeps stepping until the condition holds and gives up
// only after a span of wall-clock time, failing with what it waited for.
//
//   engine::testing::waitUntil("the job completes", [&] { return h.isCompleted(); });
//   driver.waitUntil("the loading screen completes", [&] { return loading.Completed(); });
//
// Header-only and standard library only, so any test binary can use it.

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

namespace engine::testing {

// Wall-clock seconds a test waits for background work before it fails. Far
// beyond what the work needs: on two cores shared with other builds a single
// frame of a sanitized build has taken over 20 s. A test that waits in vain
// still fails naming what it waited for, well before CTest's time-out.
inline constexpr double kWaitLimitSeconds = 120.0;

// Thrown when a wait gives up; the message names what the test waited for.
class WaitTimedOut : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Calls `step` until `done` holds (checked first, so a condition that already
// holds costs no step). Returns the number of steps taken; throws WaitTimedOut
// naming `what` once `limitSeconds` have passed on the wall clock.
inline long waitUntil(std::string_view what, const std::function<bool()>& done, const std::function<void()>& step,
                      double limitSeconds = kWaitLimitSeconds) {
    using Steady = std::chrono::steady_clock;
    const auto start = Steady::now();
    const auto limit = std::chrono::duration<double>(limitSeconds);
    long steps = 0;
    while (!done()) {
        if (Steady::now() - start > limit)
            throw WaitTimedOut("gave up after " + std::to_string(static_cast<int>(limitSeconds)) + " s (" +
                               std::to_string(steps) + " steps) waiting for " + std::string(what));
        step();
        ++steps;
    }
    return steps;
}

// The same, sleeping a millisecond between checks (for work that needs no
// frames to finish).
inline long waitUntil(std::string_view what, const std::function<bool()>& done, double limitSeconds = kWaitLimitSeconds) {
    return waitUntil(what, done, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }, limitSeconds);
}

} // namespace engine::testing
