/*
 * Routes each diagnostic line to the installed hook or, when there is none, to stderr. A mutex
 * guards the hook, while an atomic flag drops Debug lines before any locking.
 */
#include "core/Log.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>

namespace Pellix {

namespace {

std::mutex g_mutex;
Log::Hook g_hook;
std::atomic<bool> g_debug{true};

void emit(Log::Level level, std::string_view message) {
    Log::Hook hook;
    {
        // Copied under the lock and called after its release, so a hook that logs or calls setHook
        // does not deadlock.
        std::lock_guard lk(g_mutex);
        hook = g_hook;
    }
    if (hook) {
        hook(level, message);
        return;
    }
    std::string line;
    line.reserve(message.size() + 1);
    line.append(message);
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), stderr);
}

} // namespace

void Log::Warning(std::string_view message) { emit(Level::Warning, message); }

void Log::Debug(std::string_view message) {
    if (g_debug.load(std::memory_order_relaxed)) emit(Level::Debug, message);
}

Log::Hook Log::setHook(Hook hook) {
    std::lock_guard lk(g_mutex);
    std::swap(g_hook, hook);
    return hook;
}

void Log::setDebugEnabled(bool enabled) { g_debug.store(enabled); }

bool Log::debugEnabled() { return g_debug.load(); }

} // namespace Pellix
