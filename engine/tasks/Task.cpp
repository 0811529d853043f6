#include "engine/tasks/Task.h"

#include "engine/time/Clock.h"
#include "engine/time/Time.h"

namespace engine {

namespace {
// Frame times add up in floating point: 60 steps of 1/60 may fall a hair
// short of 1.0, which must not cost an extra frame.
constexpr double kSlack = 1e-9;
} // namespace

void NextFrame::await_suspend(Task::Handle h) noexcept {
    _frame = Time::frameCount;
    h.promise().waitOn(this);
}

bool NextFrame::ready() { return Time::frameCount != _frame; }

void WaitSeconds::await_suspend(Task::Handle h) noexcept {
    _start = Time::time;
    h.promise().waitOn(this);
}

bool WaitSeconds::ready() { return Time::time - _start >= _seconds - kSlack; }

void WaitRealSeconds::await_suspend(Task::Handle h) noexcept {
    _start = Clock::current().monotonic();
    h.promise().waitOn(this);
}

bool WaitRealSeconds::ready() { return Clock::current().monotonic() - _start >= _seconds - kSlack; }

} // namespace engine
