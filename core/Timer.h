#pragma once
// Pellix::Timer — a timer checked once per frame against the wall clock.
//
//   auto t = std::make_unique<Pellix::Timer>(std::chrono::seconds(5));
//   t->tickEvent.on(Pellix::EventBus<Pellix::Object>::Cb(this, &Proto::onQuiet));
//
// Constructed with a delay, a repeating flag, a context (the tick payload)
// and a paused flag; unless paused it starts at once. start() records the
// wall-clock time (DateTimeUtils::GetLocalEpochTime) and subscribes the tick
// step to the per-frame bus (FrameBus::update(); InvalidOperationError when
// the application has not installed one). On every frame where the time since
// the start stamp is at least the delay, a one-shot timer unsubscribes itself
// (a repeating one moves its start stamp on by the delay, so a late tick does
// not shift later ones), and then tickEvent fires with the context.
//
// start() on a running timer restarts it (new stamp, still one
// subscription). stop() unsubscribes; destroying the timer stops it. A tick
// subscriber may destroy the timer.

#include <chrono>
#include <string>

#include "core/EventBus.h"
#include "core/Object.h"

namespace Pellix {

class Timer {
public:
    using Span = std::chrono::duration<double>;

    explicit Timer(Span delay, bool repeating = false, Object context = {}, bool paused = false);
    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void start();
    void stop();
    bool running() const { return _bus != nullptr; }
    Span delay() const { return _delay; }

    EventBus<Object> tickEvent;

private:
    void _tick(const std::string& label);

    Span _delay;
    bool _repeating;
    Object _context;
    double _startStamp = 0;
    EventBus<std::string>* _bus = nullptr;  // the bus subscribed to, while running
};

} // namespace Pellix
