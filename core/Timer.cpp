/*
 * Measures a wall-clock delay by subscribing _tick to the per-frame bus. _bus is both the running
 * flag and the record of which bus to leave.
 */
#include "core/Timer.h"

#include "core/DateTimeUtils.h"
#include "core/Errors.h"
#include "core/FrameBus.h"

namespace Pellix {

Timer::Timer(Span delay, bool repeating, Object context, bool paused)
    : _delay(delay), _repeating(repeating), _context(std::move(context)) {
    if (!paused) start();
}

Timer::~Timer() { stop(); }

void Timer::start() {
    EventBus<std::string>* bus = FrameBus::update();
    if (!bus) throw InvalidOperationError("Timer: no per-frame bus installed (FrameBus::setUpdate)");
    _startStamp = DateTimeUtils::GetLocalEpochTime().count();
    // On the same bus only the stamp is renewed; if another bus was installed, stop() leaves the
    // old one first.
    if (_bus == bus) return;
    stop();
    bus->on(EventBus<std::string>::Cb(this, &Timer::_tick));
    _bus = bus;
}

void Timer::stop() {
    if (!_bus) return;
    _bus->off(EventBus<std::string>::Cb(this, &Timer::_tick));
    _bus = nullptr;
}

void Timer::_tick(const std::string&) {
    if (!_bus) return;  // stopped during this frame's firing, which still calls it
    const double elapsed = DateTimeUtils::GetLocalEpochTime().count() - _startStamp;
    if (elapsed < _delay.count()) return;
    // With a 5 s delay and stamp 100, a tick at 105.3 moves the stamp to 105, so the next is due
    // at 110.
    if (_repeating) _startStamp += _delay.count();
    else stop();
    Object context = _context;  // a subscriber may destroy this timer
    tickEvent.fire(context);
}

} // namespace Pellix
