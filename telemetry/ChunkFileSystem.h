#pragma once
// One telemetry record stream on disk ("logs" or "events") and its four
// workers, driven once per frame by the log stream: the writer appends
// records to chunk files and hands each closed file, through SendQueue(), to
// the sender; the sender uploads it to Endpoint() and passes it to the
// deleter; the janitor expires old files when too many pile up.

#include <deque>
#include <filesystem>
#include <memory>
#include <string>

#include "telemetry/ChunkFileDeleter.h"
#include "telemetry/ChunkFileJanitor.h"
#include "telemetry/ChunkFileMessageSender.h"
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
    // first file name. `endpoint` is where the sender posts the records;
    // with none (a game played offline) the files stay on the device for a
    // later run to send.
    void Init(const std::string& basename, const std::string& endpoint);
    // jobs: the worker threads of its background jobs (nullptr: the game's
    // chunk file pool).
    void Init(const std::string& basename, const std::string& endpoint, const std::filesystem::path& rootPath,
              engine::JobPool* jobs = nullptr);

    // Per-frame step: the writer's, the sender's, the deleter's and the
    // janitor's, in this order.
    void Update();
    // The sender's and the deleter's steps only (uploads draining at quit).
    void UpdateTransfers();
    // Nothing queued, being read, sent or deleted (failed uploads may be
    // waiting for their retry); always so without an endpoint.
    bool TransfersIdle() const;
    // Closes the current chunk file and queues it.
    void Flush();

    ChunkFileMessageWriter& Writer() { return *_writer; }
    ChunkFileQueue& SendQueue() { return _sendQueue; }
    ChunkFileMessageSender& Sender() { return *_sender; }
    ChunkFileDeleter& Deleter() { return *_deleter; }
    ChunkFileJanitor& Janitor() { return *_janitor; }
    const std::string& Endpoint() const { return _endpoint; }
    bool Sends() const { return !_endpoint.empty(); }
    bool IsInitialized() const { return _writer != nullptr; }

    // Every file in rootPath matching "Pellix.LogStream.ChunkFile." +
    // basename + ".*.chunk", sorted by full path text: oldest first.
    static std::deque<std::string> GetChunkFilepaths(const std::filesystem::path& rootPath,
                                                     const std::string& basename);

private:
    ChunkFileQueue _sendQueue;
    std::unique_ptr<ChunkFileMessageWriter> _writer;
    std::unique_ptr<ChunkFileMessageSender> _sender;
    std::unique_ptr<ChunkFileJanitor> _janitor;
    std::unique_ptr<ChunkFileDeleter> _deleter;
    std::string _endpoint;
};

} // namespace Pellix::LogStream
