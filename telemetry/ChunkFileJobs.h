#pragma once
// The background jobs of the chunk file workers. Each owns its inputs and
// outputs; execute() runs on a worker thread and touches nothing else. What a
// job has to say (warnings) comes back in `messages` and is logged by the
// main thread when it finishes the job.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/jobs/JobPool.h"

namespace Pellix::LogStream {

// Reads one block of a closed chunk file.
struct ReadChunkFileJob final : engine::Job {
    static constexpr std::int64_t BLOCK_SIZE = 2048;

    // inputs
    std::string filepath; // UTF-8 bytes of the path
    std::int64_t offset = 0;
    // outputs
    std::array<char, BLOCK_SIZE> result{}; // zero-filled, then the block
    std::size_t bytesRead = 0;
    std::uint8_t success = 0;
    std::int64_t bytesRemaining = 0; // bytes of the file after this block
    std::vector<std::string> messages;

    void execute() override;
};

// Deletes the oldest chunk files of a basename while more than 2500 exist,
// down to 1750.
struct ExpireChunkFileJob final : engine::Job {
    static constexpr std::size_t MAX_FILES = 2500;
    static constexpr std::size_t KEEP_FILES = 1750;

    // inputs
    std::string rootPath;
    std::string basename;
    // outputs
    std::size_t removed = 0;
    std::vector<std::string> messages;

    void execute() override;
};

// Deletes one chunk file.
struct DeleteChunkFileJob final : engine::Job {
    // input
    std::string filepath;
    // outputs
    bool success = false;
    std::vector<std::string> messages;

    void execute() override;
};

// The worker threads the chunk file jobs of the whole game run on.
engine::JobPool& ChunkFileJobPool();

// Logs a finished job's messages as warnings.
void LogJobMessages(const std::vector<std::string>& messages);

} // namespace Pellix::LogStream
