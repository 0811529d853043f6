/*
 * Holds one process-wide pointer to the clock in force, with the system clock as the default and
 * as the fallback for null.
 */
#include "engine/time/Clock.h"

#include <atomic>
#include <chrono>

namespace engine {

namespace {
SystemClock g_system;
std::atomic<Clock*> g_current{&g_system};
} // namespace

Clock& Clock::current() { return *g_current.load(std::memory_order_acquire); }

void Clock::install(Clock* clock) {
    // Release here pairs with acquire in current(), so a thread that sees the new pointer also
    // sees the clock's construction.
    g_current.store(clock ? clock : &g_system, std::memory_order_release);
}

double SystemClock::monotonic() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double SystemClock::wallClock() const {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

} // namespace engine
