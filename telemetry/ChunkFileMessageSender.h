#pragma once
// Uploads the closed chunk files of one record stream, one file at a time:
//
//   IDLE ── a queued path ──▶ READING (one 2048-byte block per background job,
//   one job in flight, the next block scheduled when one comes back)
//   ──▶ SENDING (the file's lines as one JSON array, posted to the log
//   endpoint) ──▶ IDLE
//
// A file whose array would exceed the log endpoint's body limit (4 MiB) goes
// in several posts, each under the limit, in order; a record that alone is
// over the limit cannot be taken by the server and is dropped with a warning
// (the others are sent). The file counts as uploaded when its last post
// succeeded; a failed post sends the whole file again later (the server
// stores a post it has already stored only once).
//
// After a successful upload the file goes to the deleter. A failed upload is
// queued again 30 seconds later (at the end of the queue, unless it waits
// there already), for as long as the game runs; the sender goes on with the
// next file at once. An unreadable file is dropped for this run: it stays on
// disk and is queued again at the next start.
//
// A file is never deleted before its upload has succeeded, and never read
// while it is being written: the writer only hands over closed files.
//
// Main thread only; time (the retry wait) from engine::Clock::current().

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/jobs/JobPool.h"
#include "telemetry/ChunkFileJobs.h"
#include "telemetry/MessageSender.h"

namespace Pellix::LogStream {

class ChunkFileDeleter;
class ChunkFileQueue;

class ChunkFileMessageSender final : public MessageSender {
public:
    enum class State { IDLE = 0, READING = 1, SENDING = 2 };
    static constexpr double RETRY_SECONDS = 30.0;
    // The log endpoint's body limit.
    static constexpr std::size_t MAX_PAYLOAD_BYTES = 4 * 1024 * 1024;

    // queue: where the writer puts closed files (not owned).
    ChunkFileMessageSender(ChunkFileQueue& queue, engine::JobPool& jobs);
    ~ChunkFileMessageSender() override;

    void SetFileDeleter(ChunkFileDeleter* deleter) { fileDeleter = deleter; }
    // Appends the path unless it is already queued.
    void EnqueueFilepath(const std::string& filepath);
    // Per-frame step.
    void Update();

    State GetState() const { return _state; }
    // Failed uploads waiting for their retry.
    std::size_t PendingRetries() const { return _retries.size(); }
    // Nothing being read or sent and nothing queued (retries may wait).
    bool Idle() const;

    // Tests: a smaller body limit than the endpoint's.
    void SetPayloadLimit(std::size_t bytes) { _payloadLimit = bytes; }

    // The request body for a chunk file's text: its lines as one JSON array,
    // a line that is not JSON as null, empty lines left out.
    static std::string PayloadOf(std::string_view fileText);
    // The same split into arrays of at most `limit` bytes, in order (none for
    // a text without lines); a line too long for an array of its own is left
    // out and counted in `dropped`.
    static std::vector<std::string> PayloadsOf(std::string_view fileText, std::size_t limit, std::size_t& dropped);

protected:
    void HandleError(const engine::WebResponse& request) override;
    void HandleSuccess(const engine::WebResponse& request) override;

private:
    struct ReaderProgress {
        std::string filepath;
        std::int64_t offset = 0;
        std::string bytes;
    };
    struct Retry {
        std::string filepath;
        double due = 0; // monotonic seconds
    };

    void ScheduleRead();
    void HandleRead();
    void SendFile();
    void SendNextPart();
    void QueueDueRetries();

    ChunkFileDeleter* fileDeleter = nullptr;
    State _state = State::IDLE;
    std::optional<ReaderProgress> _readerProgress;
    ChunkFileQueue& _filepaths;
    engine::JobPool& _jobs;
    engine::JobHandle<ReadChunkFileJob> _jobHandle;
    std::vector<Retry> _retries;
    std::size_t _payloadLimit = MAX_PAYLOAD_BYTES;
    std::vector<std::string> _parts; // the posts of the file being sent, next first
    std::size_t _nextPart = 0;
};

} // namespace Pellix::LogStream
