#pragma once
// The engine's time sources. Everything that asks "what time is it" goes
// through Clock::current(), so tests can install a ManualClock and move time
// with a call instead of waiting. It is process-wide because the account,
// telemetry (also on its worker threads) and core read it, none of which is
// handed the engine.

namespace engine {

class Clock {
public:
    virtual ~Clock() = default;
    // Seconds on a monotonic clock; only differences mean anything.
    virtual double monotonic() const = 0;
    // Seconds since the Unix epoch (UTC), with fractions.
    virtual double wallClock() const = 0;

    // The clock in force. Defaults to the system clock.
    static Clock& current();
    // Installs a clock (nullptr restores the system clock). The caller keeps
    // ownership and must keep it alive while installed.
    static void install(Clock* clock);
};

class SystemClock final : public Clock {
public:
    double monotonic() const override;
    double wallClock() const override;
};

// A clock that moves only when told to. Starts at monotonic 0 and at the
// given wall-clock time.
class ManualClock final : public Clock {
public:
    explicit ManualClock(double wallClockStart = 1767225600.0 /* 2026-01-01 UTC */)
        : _wall(wallClockStart) {}
    double monotonic() const override { return _mono; }
    double wallClock() const override { return _wall; }
    void advance(double seconds) { _mono += seconds; _wall += seconds; }
    void setWallClock(double unixSeconds) { _wall = unixSeconds; }

private:
    double _mono = 0.0;
    double _wall;
};

// Installs a clock for the lifetime of the guard.
class ScopedClock {
public:
    explicit ScopedClock(Clock& c) { Clock::install(&c); }
    ~ScopedClock() { Clock::install(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

} // namespace engine
