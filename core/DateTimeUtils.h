#pragma once
// Pellix::DateTimeUtils — Unix time and countdown texts.
//
// Time comes from engine::Clock::current() (a ManualClock in tests).

#include <chrono>
#include <string>
#include <string_view>

namespace Pellix {

class DateTimeUtils {
public:
    // 1970-01-01 00:00:00 UTC.
    static constexpr std::chrono::sys_seconds UnixEpoch{};

    // Now, as the time since UnixEpoch (seconds with fractions).
    static std::chrono::duration<double> GetLocalEpochTime();

    // The text of the time left until endTime (Unix seconds), after
    // countdownPrefix. With r = endTime - now:
    //   r <= 0                          -> zeroString (without the prefix)
    //   d >= 2, where d = whole days of r, plus 1 when r's hours part is above 12
    //                                   -> "{d} days"
    //   else r has a whole day          -> "1 day"
    //   else the hours part is 0        -> "MM:SS"
    //   else                            -> "HH:MM:SS"
    // e.g. GetCountdownString(end, "Offer expires in: ", "Sale expired!").
    static std::string GetCountdownString(double endTime, std::string_view countdownPrefix,
                                          std::string_view zeroString);
};

} // namespace Pellix
