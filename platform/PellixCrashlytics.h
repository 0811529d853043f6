#pragma once
// Pellix::PellixCrashlytics — the game's side of the crash reporter
// (platform/sdk/CrashReporter): its start-up, once the account is loaded,
// tells the reporter whose game it is; SendPendingReport hands the report a
// crash left behind to the telemetry stream (the event "CrashReport"),
// which uploads it to the game server with the other records, and removes
// it, so it goes exactly once.

#include <filesystem>
#include <string>

namespace Pellix {

namespace LogStream {
class Stream;
}

class PellixCrashlytics {
public:
    static constexpr const char* EVENT = "CrashReport";
    // What the player is told once after a crash.
    static constexpr const char* CRASH_MESSAGE = "Tesra closed unexpectedly last time; a report was sent";

    // Once per process: logs the account id and makes it the reports' user id.
    static void Start(const std::string& accountId);
    static bool Started();
    // Writes the report left in `dataDir` (if any) as one "CrashReport"
    // event, queues it for upload and removes the report. True when there
    // was a report to send.
    static bool SendPendingReport(LogStream::Stream& stream, const std::filesystem::path& dataDir);

    // The application object is gone: the next start-up runs afresh.
    static void Shutdown();
};

} // namespace Pellix
