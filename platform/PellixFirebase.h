#pragma once
// Pellix::PellixFirebase — analytics. On this desktop the analytics events
// are records of the game's own telemetry stream (an event record named
// after the analytics event), which the game server stores. The game logs
// one: "level_15_completed", when a campaign victory leaves the campaign
// level at 15.

#include <string>

namespace Pellix {

namespace LogStream {
class Stream;
}

class PellixFirebase {
public:
    static constexpr const char* LEVEL_15_COMPLETED = "level_15_completed";

    // A second call logs "Tried to initialize PellixFirebase more than once"
    // and changes nothing.
    static void Start(LogStream::Stream& stream);
    static bool Initialized();
    // Logs the name and records the event (nothing before Start).
    static void logEvent(const std::string& name);

    // The application object is gone: the next start-up runs afresh.
    static void Shutdown();
};

} // namespace Pellix
