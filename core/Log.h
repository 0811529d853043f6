#pragma once
// The core's one door for diagnostic lines.
//
// Warning() is for lasting diagnostics (undecodable JSON, type clashes in the
// account...). Debug() is for the chatty lines that the application switches
// off at start-up. Both go to stderr by default; installing a hook (the
// telemetry stream does this once it exists) sends them there instead.
//
// Thread-safe: lines may come from background jobs.

#include <functional>
#include <string_view>

namespace Pellix {

class Log {
public:
    enum class Level { Debug, Warning };
    using Hook = std::function<void(Level, std::string_view)>;

    static void Warning(std::string_view message);
    static void Debug(std::string_view message);

    // Replaces the stderr output with `hook` (an empty hook restores stderr).
    // Returns the hook that was installed before.
    static Hook setHook(Hook hook);
    // Debug lines are written only while enabled (the default).
    static void setDebugEnabled(bool enabled);
    static bool debugEnabled();
};

} // namespace Pellix
