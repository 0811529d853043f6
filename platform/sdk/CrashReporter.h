#pragma once
// The crash reporter: when the game dies of a fatal signal (SIGSEGV, SIGABRT,
// SIGBUS, SIGFPE, SIGILL) or an exception nobody caught (std::terminate), it
// writes a report to the data folder ("crash_report.txt"), and the next start
// reads it (Pending), with its stack symbolised, hands it on and removes it
// (Discard).
//
//   CrashReporter::Install(dataDir, 53);     // at start-up, once
//   CrashReporter::SetUserId(accountId);     // once the account is known
//   CrashReporter::RecordLogLine(line);      // every diagnostic line
//   if (auto r = CrashReporter::Pending(dataDir)) { ...send r->ToDocument()...; CrashReporter::Discard(dataDir); }
//
// The handler runs in a process that may be broken, so it only does what is
// safe in a signal handler: everything it writes was formatted at start-up
// (paths, the header with build id, version and user id) or is formatted
// into fixed buffers by hand; it allocates nothing and calls only open,
// write, read, fsync, rename, close, clock_gettime and backtrace (whose
// library is loaded at Install). The report is written to a temporary file
// and renamed into place, so a report is whole or absent. Its stack holds
// raw addresses and the process's memory map; symbolising (addr2line, run
// without a shell) happens at the next start.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Value.h"

namespace Tesra::Sdk {

class CrashReporter {
public:
    static constexpr const char* REPORT_FILE = "crash_report.txt";
    // Lines of the diagnostic log kept for a report, and their length.
    static constexpr int LOG_LINES = 40;
    static constexpr int LOG_LINE_CHARS = 240;
    static constexpr int MAX_FRAMES = 64;
    // What a report says about an uncaught exception instead of a signal.
    static constexpr const char* TERMINATE = "terminate";

    // Installs the handlers (the signals, on an alternate stack, and
    // std::terminate) and prepares the report's paths and header. A second
    // call only renews the paths and the version.
    static void Install(const std::filesystem::path& dataDir, int clientVersion);
    static bool Installed();
    // The player's id for the reports from now on.
    static void SetUserId(std::string_view userId);
    // Keeps the line in the ring of the last LOG_LINES lines (cut to
    // LOG_LINE_CHARS). Any thread.
    static void RecordLogLine(std::string_view line);
    // The running program's GNU build id (hex); empty when it has none.
    static const std::string& BuildId();

    struct Report {
        std::string kind;        // "SIGSEGV", ... or TERMINATE
        int signal = 0;          // 0 for TERMINATE
        std::string reason;      // the exception's text for TERMINATE
        std::string buildId;
        int version = 0;
        std::string userId;
        std::int64_t time = 0;   // Unix seconds
        // One line per frame, innermost first: "function at file:line
        // (module+0xoffset)", or just the module and offset where no symbol
        // is known.
        std::vector<std::string> stack;
        std::vector<std::string> log;  // oldest first
        // The record sent with the telemetry.
        Pellix::Document ToDocument() const;
    };
    // The report a previous run left in `dataDir`, symbolised; nullopt when
    // there is none. A file that is not a report (cut short, foreign) is
    // logged and given as nullopt; Discard removes it all the same.
    static std::optional<Report> Pending(const std::filesystem::path& dataDir);
    static bool HasPending(const std::filesystem::path& dataDir);
    static void Discard(const std::filesystem::path& dataDir);

    // Symbolises raw frame addresses against a memory map in the format of
    // /proc/<pid>/maps, with addr2line when it is there.
    static std::vector<std::string> Symbolise(const std::vector<std::uint64_t>& frames, const std::string& maps);

    // The test hook: the environment variable TESRA_TEST_CRASH ("segv",
    // "abort" or "throw") makes CrashIfAsked end the process that way.
    static constexpr const char* TEST_CRASH_ENV = "TESRA_TEST_CRASH";
    static void CrashIfAsked();
};

} // namespace Tesra::Sdk
