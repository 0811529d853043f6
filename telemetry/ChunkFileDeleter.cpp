/*
 * Works through waiting paths in first-in, first-out order, with _queued mirroring the deque for
 * quick duplicate checks. One Update can both settle a finished job and start the next.
 */
#include "telemetry/ChunkFileDeleter.h"

#include "telemetry/ChunkFileQueue.h"

namespace Pellix::LogStream {

void ChunkFileDeleter::EnqueueFilepath(const std::string& filepath)
{
    if (_queued.insert(filepath).second)
        _filepaths.push_back(filepath);
}

void ChunkFileDeleter::Update()
{
    if (_activeFilepath) {
        if (!_activeJobHandle.isCompleted())
            return;
        if (DeleteChunkFileJob* job = _activeJobHandle.result())
            LogJobMessages(job->messages);
        _activeJobHandle.release();
        _claims.Release(*_activeFilepath);
        _activeFilepath.reset();
    }
    if (_filepaths.empty())
        return;
    _activeFilepath = std::move(_filepaths.front());
    _filepaths.pop_front();
    // Only waiting paths count as duplicates, so a path can be queued again while its delete runs.
    _queued.erase(*_activeFilepath);
    auto job = std::make_unique<DeleteChunkFileJob>();
    job->filepath = *_activeFilepath;
    _activeJobHandle = _jobs.schedule(std::move(job));
}

} // namespace Pellix::LogStream
