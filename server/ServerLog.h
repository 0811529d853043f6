#pragma once
// The server's log: one line per event on stderr, "2026-12-25T04:20:00.123Z
// INFO message". Thread-safe; lines never interleave.

#include <string_view>

namespace tesra::server::log {

void info(std::string_view message);
void warning(std::string_view message);
// Info lines are written only while enabled (the default).
void setInfoEnabled(bool enabled);

} // namespace tesra::server::log
