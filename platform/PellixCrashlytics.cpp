/*
 * Gives the crash reporter the account id once per start-up and moves a crash report left in the
 * data folder into the telemetry stream.
 */
#include "platform/PellixCrashlytics.h"

#include "core/Log.h"
#include "platform/sdk/CrashReporter.h"
#include "telemetry/Stream.h"

namespace Pellix {

namespace {
bool g_started = false;
} // namespace

void PellixCrashlytics::Start(const std::string& accountId) {
    if (g_started) return;
    g_started = true;
    Log::Debug("PellixCrashlytics: user id " + accountId);
    Tesra::Sdk::CrashReporter::SetUserId(accountId);
}

bool PellixCrashlytics::Started() { return g_started; }

bool PellixCrashlytics::SendPendingReport(LogStream::Stream& stream, const std::filesystem::path& dataDir) {
    using Tesra::Sdk::CrashReporter;
    if (!CrashReporter::HasPending(dataDir)) return false;
    const std::optional<CrashReporter::Report> report = CrashReporter::Pending(dataDir);
    if (report) {
        stream.WriteEvent(EVENT, report->ToDocument());
        // The record is in a closed chunk file, queued for upload, before
        // the report goes.
        stream.Flush();
    }
    // Discarded even when Pending returned nothing, so a report that cannot be read is not tried
    // again; the result is then false.
    CrashReporter::Discard(dataDir);
    return report.has_value();
}

void PellixCrashlytics::Shutdown() { g_started = false; }

} // namespace Pellix
