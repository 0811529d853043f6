#pragma once
// The wall clock in Unix milliseconds.

#include <chrono>
#include <cstdint>

namespace tesra::server {

inline int64_t unixMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace tesra::server
