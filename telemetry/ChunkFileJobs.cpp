/*
 * Does the blocking disk work of the chunk files on worker threads: reading a block, thinning out
 * old files, deleting one. Reads keep no state between blocks, as each ReadChunkFileJob opens the
 * file afresh and seeks to its own offset. Failures end up in the job's output fields, which the
 * main thread inspects once the job has completed.
 */
#include "telemetry/ChunkFileJobs.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/Log.h"
#include "telemetry/ChunkFileSystem.h"

namespace Pellix::LogStream {

namespace fs = std::filesystem;

void ReadChunkFileJob::execute()
{
    std::FILE* f = std::fopen(filepath.c_str(), "rb");
    auto fail = [&](const char* what) {
        messages.push_back(std::string("ReadChunkFileJob error: ") + what + " " + filepath + ": "
                           + std::strerror(errno));
        // f is null here when fopen itself failed. errno is already in the message by now, so
        // fclose cannot overwrite it.
        if (f)
            std::fclose(f);
    };
    if (!f)
        return fail("cannot open");
    if (std::fseek(f, 0, SEEK_END) != 0)
        return fail("cannot seek");
    const long length = std::ftell(f);
    if (length < 0)
        return fail("cannot tell the length of");
    const std::int64_t left = static_cast<std::int64_t>(length) - offset;
    // For a 5000-byte file, offset 0 leaves 2952 bytes and offset 2048 leaves 904. At offset 4096
    // the last 904 fit in the block, so bytesRemaining stays 0, which ends the sender's loop.
    if (left > BLOCK_SIZE)
        bytesRemaining = left - BLOCK_SIZE;
    if (std::fseek(f, static_cast<long>(offset), SEEK_SET) != 0)
        return fail("cannot seek");
    bytesRead = std::fread(result.data(), 1, result.size(), f);
    if (std::ferror(f))
        return fail("cannot read");
    std::fclose(f);
    success = 1;
}

void ExpireChunkFileJob::execute()
{
    std::deque<std::string> paths = ChunkFileSystem::GetChunkFilepaths(rootPath, basename);
    if (paths.size() <= MAX_FILES)
        return;
    messages.push_back("ChunkFileMessageWriter: Too many chunk files on disk... Expiring oldest ("
                       + std::to_string(MAX_FILES - KEEP_FILES) + ") files first.");
    while (paths.size() > KEEP_FILES) {
        const std::string path = std::move(paths.front());
        // Popped before the removal is tried, so a file that cannot be deleted does not stall the
        // loop.
        paths.pop_front();
        messages.push_back("ExpireChunkFileJob removing file: " + path);
        std::error_code ec;
        if (fs::remove(path, ec))
            ++removed;
        else if (ec)
            messages.push_back("ExpireChunkFileJob: " + ec.message() + " (" + path + ")");
    }
}

void DeleteChunkFileJob::execute()
{
    std::error_code ec;
    // A file that is already gone sets no error and so counts as success.
    fs::remove(filepath, ec);
    if (ec)
        messages.push_back("DeleteChunkFileJob: " + ec.message() + " (" + filepath + ")");
    else
        success = true;
}

engine::JobPool& ChunkFileJobPool()
{
    static engine::JobPool pool(2);
    return pool;
}

void LogJobMessages(const std::vector<std::string>& messages)
{
    for (const std::string& m : messages)
        Log::Warning(m);
}

} // namespace Pellix::LogStream
