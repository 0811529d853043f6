/*
 * Reads the engine's wall clock in seconds and formats the time left until an end time on that
 * same clock as days or as a clock-style countdown.
 */
#include "core/DateTimeUtils.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

#include "engine/time/Clock.h"

namespace Pellix {

std::chrono::duration<double> DateTimeUtils::GetLocalEpochTime() {
    return std::chrono::duration<double>(engine::Clock::current().wallClock());
}

std::string DateTimeUtils::GetCountdownString(double endTime, std::string_view countdownPrefix,
                                              std::string_view zeroString) {
    const double r = endTime - GetLocalEpochTime().count();
    // The negated test sends NaN here as well; zeroString is returned without the prefix.
    if (!(r > 0)) return std::string(zeroString);
    const auto total = static_cast<std::int64_t>(std::floor(r));
    const std::int64_t days = total / 86400;
    const int hours = static_cast<int>(total % 86400 / 3600);
    const int minutes = static_cast<int>(total % 3600 / 60);
    const int seconds = static_cast<int>(total % 60);
    // More than 12 hours rounds the days up: 1 day 13 hours shows "2 days", 1 day 12 hours "1
    // day". Below one full day the clock form is used, so 13 hours shows "13:00:00".
    const std::int64_t d = days + (hours > 12 ? 1 : 0);

    char buf[48];
    if (d >= 2) std::snprintf(buf, sizeof(buf), "%lld days", static_cast<long long>(d));
    else if (days > 0) std::snprintf(buf, sizeof(buf), "1 day");
    else if (hours == 0) std::snprintf(buf, sizeof(buf), "%02d:%02d", minutes, seconds);
    else std::snprintf(buf, sizeof(buf), "%02d:%02d:%02d", hours, minutes, seconds);
    std::string out(countdownPrefix);
    out.append(buf);
    return out;
}

} // namespace Pellix
