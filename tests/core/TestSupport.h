#pragma once
// Helpers shared by the core tests.

#include <string>
#include <vector>

#include "core/Log.h"

namespace coretest {

// Captures the core's log lines for the lifetime of the object.
class LogCapture {
public:
    LogCapture() {
        _previous = Pellix::Log::setHook([this](Pellix::Log::Level level, std::string_view line) {
            (level == Pellix::Log::Level::Warning ? warnings : debug).emplace_back(line);
        });
    }
    ~LogCapture() { Pellix::Log::setHook(std::move(_previous)); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> warnings;
    std::vector<std::string> debug;

private:
    Pellix::Log::Hook _previous;
};

} // namespace coretest
