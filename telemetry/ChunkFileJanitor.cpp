/*
 * Schedules the expiry job at intervals, doing nothing until a basename is set. Update collects a
 * finished job before it looks at the clock, so two jobs never overlap.
 */
#include "telemetry/ChunkFileJanitor.h"

#include <cmath>

#include "engine/time/Clock.h"

namespace Pellix::LogStream {

namespace {
std::int64_t nowSeconds()
{
    return static_cast<std::int64_t>(std::floor(engine::Clock::current().wallClock()));
}
} // namespace

void ChunkFileJanitor::SetBasename(const std::string& name)
{
    _basename = name;
    _lastCheckTimestamp = nowSeconds();
}

void ChunkFileJanitor::Update()
{
    if (_basename.empty())
        return;
    if (_isJobActive) {
        if (!_activeJobHandle.isCompleted())
            return;
        if (ExpireChunkFileJob* job = _activeJobHandle.result())
            LogJobMessages(job->messages);
        _activeJobHandle.release();
        _isJobActive = false;
    }
    const std::int64_t now = nowSeconds();
    // Counted from the previous job's start: after one at 100, 129 is too early and 130 is due. A
    // job that outlasts the interval is followed by the next in the Update that collects it.
    if (now - _lastCheckTimestamp < CHECK_SECONDS)
        return;
    _lastCheckTimestamp = now;
    auto job = std::make_unique<ExpireChunkFileJob>();
    job->rootPath = _rootPath.string();
    job->basename = _basename;
    _activeJobHandle = _jobs.schedule(std::move(job));
    _isJobActive = true;
}

} // namespace Pellix::LogStream
