#pragma once
// Pellix::FrameBus — where core utilities find the per-frame bus.
//
// The application object owns `updateEvent` (fired once per frame with a
// constant label). Core code that runs per frame but is created before, or
// apart from, the application object (Pellix::Timer) reaches that bus here:
// the application installs it during its start-up, before anything creates a
// timer:
//
//   Pellix::FrameBus::setUpdate(&_updateEvent);
//
// Tests install a bus of their own and fire it to step frames. Main thread
// only.

#include <string>

#include "core/EventBus.h"

namespace Pellix {

class FrameBus {
public:
    // The per-frame bus, or nullptr while none is installed.
    static EventBus<std::string>* update();
    // Installs the per-frame bus (nullptr uninstalls it). The caller keeps
    // ownership and must keep it alive while installed.
    static void setUpdate(EventBus<std::string>* bus);
};

} // namespace Pellix
