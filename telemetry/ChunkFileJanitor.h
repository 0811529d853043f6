#pragma once
// Keeps the chunk files of one basename from piling up: every 30 seconds
// (the first check 30 seconds after SetBasename) a background job deletes
// the oldest files, without uploading them, when more than 2500 exist, down
// to 1750.
//
// Main thread only; time from engine::Clock::current().

#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/jobs/JobPool.h"
#include "telemetry/ChunkFileJobs.h"

namespace Pellix::LogStream {

class ChunkFileJanitor {
public:
    static constexpr std::int64_t CHECK_SECONDS = 30;

    ChunkFileJanitor(std::filesystem::path rootPath, engine::JobPool& jobs)
        : _rootPath(std::move(rootPath)), _jobs(jobs) {}

    void SetBasename(const std::string& name);
    // Per-frame step.
    void Update();

    bool IsJobActive() const { return _isJobActive; }

private:
    std::filesystem::path _rootPath;
    engine::JobPool& _jobs;
    std::string _basename;
    bool _isJobActive = false;
    engine::JobHandle<ExpireChunkFileJob> _activeJobHandle;
    std::int64_t _lastCheckTimestamp = 0;
};

} // namespace Pellix::LogStream
