/*
 * Holds the single set of services that the live events reach through static calls; Install
 * replaces it as a whole.
 */
#include "events/EventsServices.h"

#include <optional>
#include <stdexcept>

#include "engine/time/Clock.h"

namespace {
std::optional<EventsServices> g_services;
}

void EventsServices::Install(EventsServices services) { g_services = std::move(services); }
void EventsServices::Uninstall() { g_services.reset(); }
bool EventsServices::Installed() { return g_services.has_value(); }

// The reference leads into the stored set, so don't keep it past Uninstall.
EventsServices& EventsServices::Get() {
    if (!g_services) throw std::logic_error("EventsServices are not installed");
    return *g_services;
}

Pellix::AccountManager& EventsServices::Account() {
    if (!Get().account) throw std::logic_error("EventsServices: no account installed");
    return *Get().account;
}

int64_t EventsServices::Now() {
    // Unlike Get, this works with nothing installed: the engine's wall clock, in seconds, is
    // turned into milliseconds.
    if (g_services && g_services->now) return g_services->now();
    return static_cast<int64_t>(engine::Clock::current().wallClock() * 1000.0);
}
