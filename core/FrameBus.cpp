/*
 * Keeps one non-owning pointer to the per-frame bus, null until one is set.
 */
#include "core/FrameBus.h"

namespace Pellix {

namespace {
EventBus<std::string>* g_update = nullptr;
}

EventBus<std::string>* FrameBus::update() { return g_update; }

void FrameBus::setUpdate(EventBus<std::string>* bus) { g_update = bus; }

} // namespace Pellix
