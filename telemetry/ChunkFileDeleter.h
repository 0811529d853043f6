#pragma once
// Deletes uploaded chunk files, one background job at a time. When a delete
// job has finished, the path is released from the record stream's queue, so
// the writer may use that name again. A file that could not be deleted stays
// on disk (the job logs why) and is uploaded again at the next start.
//
// Main thread only.

#include <deque>
#include <optional>
#include <string>
#include <unordered_set>

#include "engine/jobs/JobPool.h"
#include "telemetry/ChunkFileJobs.h"

namespace Pellix::LogStream {

class ChunkFileQueue;

class ChunkFileDeleter {
public:
    // claims: the record stream's queue, whose claim on a path ends once the
    // file is deleted (not owned).
    ChunkFileDeleter(ChunkFileQueue& claims, engine::JobPool& jobs) : _claims(claims), _jobs(jobs) {}

    // Appends the path unless it is already queued.
    void EnqueueFilepath(const std::string& filepath);
    // Per-frame step.
    void Update();

    bool Idle() const { return !_activeFilepath && _filepaths.empty(); }
    std::size_t Count() const { return _filepaths.size() + (_activeFilepath ? 1 : 0); }

private:
    ChunkFileQueue& _claims;
    engine::JobPool& _jobs;
    std::deque<std::string> _filepaths;
    std::unordered_set<std::string> _queued;
    std::optional<std::string> _activeFilepath;
    engine::JobHandle<DeleteChunkFileJob> _activeJobHandle;
};

} // namespace Pellix::LogStream
