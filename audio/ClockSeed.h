#pragma once
// Seeds for the audio engine's random generators, taken from the engine clock
// when they are made (a manual clock in tests gives repeatable picks).

#include "engine/time/Clock.h"

#include <cmath>
#include <cstdint>

namespace Pellix::Audio {

inline uint32_t ClockSeed() {
    const auto& c = engine::Clock::current();
    auto wallMs = static_cast<uint64_t>(std::fabs(c.wallClock()) * 1000.0);
    auto monoUs = static_cast<uint64_t>(std::fabs(c.monotonic()) * 1.0e6);
    uint64_t s = wallMs ^ (monoUs * 0x9E3779B97F4A7C15ull);
    return static_cast<uint32_t>(s ^ (s >> 32));
}

} // namespace Pellix::Audio
