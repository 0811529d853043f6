#include "platform/PellixFirebase.h"

#include "core/Log.h"
#include "telemetry/Stream.h"

namespace Pellix {

namespace {
LogStream::Stream* g_stream = nullptr;
} // namespace

void PellixFirebase::Start(LogStream::Stream& stream) {
    if (g_stream) {
        Log::Warning("Tried to initialize PellixFirebase more than once");
        return;
    }
    // The telemetry stream has no dependencies to check or fix: it is
    // available as soon as it is configured.
    if (!stream.IsConfigured()) {
        Log::Warning("PellixFirebase: could not resolve all dependencies: the telemetry stream is not configured");
        return;
    }
    g_stream = &stream;
}

bool PellixFirebase::Initialized() { return g_stream != nullptr; }

void PellixFirebase::logEvent(const std::string& name) {
    Log::Debug("PellixFirebase.logEvent: " + name);
    if (g_stream) g_stream->WriteEvent(name);
}

void PellixFirebase::Shutdown() { g_stream = nullptr; }

} // namespace Pellix
