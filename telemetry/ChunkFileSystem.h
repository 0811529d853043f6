#pragma once
// One telemetry record stream on disk ("logs" or "events"): the writer that
// appends records to chunk files, and the queue through which its closed
// files reach the sender. Driven once per frame by the log stream.
//
// The sender, the deleter and the janitor of a record stream plug in here:
// the sender drains SendQueue() and posts to Endpoint(); the deleter releases
// a path from SendQueue() once the file is gone.

#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include "telemetry/ChunkFileMessageWriter.h"
#include "telemetry/ChunkFileQueue.h"

namespace Pellix::LogStream {

class ChunkFileSystem {
public:
    ChunkFileSystem() = default;
    ChunkFileSystem(const ChunkFileSystem&) = delete;
    ChunkFileSystem& operator=(const ChunkFileSystem&) = delete;

    // Sets up the record stream `basename` in the data folder (or in
    // rootPath): queues the files earlier runs left there and prepares the
    // first file name. `endpoint` is where the sender posts the records.
    void Init(const std::string& basename, const std::string& endpoint);
    void Init(const std::string& basename, const std::string& endpoint, const std::filesystem::path& rootPath);

    // Per-frame step: the writer's idle check.
    void Update();
    // Closes the current chunk file and queues it.
    void Flush();

    ChunkFileMessageWriter& Writer() { return *_writer; }
    ChunkFileQueue& SendQueue() { return _sendQueue; }
    const std::string& Endpoint() const { return _endpoint; }
    bool IsInitialized() const { return _writer != nullptr; }

    // Every file in rootPath matching "Pellix.LogStream.ChunkFile." +
    // basename + ".*.chunk", sorted by full path text: oldest first.
    static std::deque<std::string> GetChunkFilepaths(const std::filesystem::path& rootPath,
                                                     const std::string& basename);

private:
    std::unique_ptr<ChunkFileMessageWriter> _writer;
    ChunkFileQueue _sendQueue;
    std::string _endpoint;
};

} // namespace Pellix::LogStream
