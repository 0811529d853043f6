/*
 * Puts each line together from time stamp, level and message before taking the lock, then writes
 * and flushes it under the lock, so threads wait only for the output. Info lines pass an on/off
 * switch first; warnings skip it.
 */
#include "server/ServerLog.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>

namespace tesra::server::log {

namespace {

std::mutex gMutex;
std::atomic<bool> gInfo{true};

void write(const char* level, std::string_view message) {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    // Keeps the part below one second: 5123 % 1000 gives 123.
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    std::string line = std::string(stamp) + " " + level + " ";
    line.append(message);
    line.push_back('\n');
    std::lock_guard lock(gMutex);
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

} // namespace

void info(std::string_view message) {
    // Relaxed order is enough, as the flag guards no other data.
    if (gInfo.load(std::memory_order_relaxed)) write("INFO", message);
}
void warning(std::string_view message) { write("WARN", message); }
void setInfoEnabled(bool enabled) { gInfo.store(enabled); }

} // namespace tesra::server::log
