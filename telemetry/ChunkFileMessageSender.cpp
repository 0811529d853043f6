/*
 * Drives each closed chunk file from the queue through block reads to one or more posts. Update()
 * starts a file and collects finished reads; once SendFile() has run, HandleSuccess() and
 * HandleError() move the state on instead. _readerProgress holds the current file from Dequeue()
 * until its success, failure or drop, and every path back to IDLE resets it. The path stays
 * claimed in the shared queue throughout, also while it waits in _retries.
 */
#include "telemetry/ChunkFileMessageSender.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/Log.h"
#include "core/Utf8.h"
#include "engine/time/Clock.h"
#include "telemetry/ChunkFileDeleter.h"
#include "telemetry/ChunkFileQueue.h"

namespace Pellix::LogStream {

ChunkFileMessageSender::ChunkFileMessageSender(ChunkFileQueue& queue, engine::JobPool& jobs)
    : _filepaths(queue), _jobs(jobs)
{
}

ChunkFileMessageSender::~ChunkFileMessageSender() = default;

void ChunkFileMessageSender::EnqueueFilepath(const std::string& filepath)
{
    _filepaths.EnqueueFilepath(filepath);
}

bool ChunkFileMessageSender::Idle() const
{
    return _state == State::IDLE && _filepaths.Empty();
}

void ChunkFileMessageSender::Update()
{
    // Runs in every state, and before the switch, so a retry that falls due while the sender is
    // idle can be dequeued in this same call.
    QueueDueRetries();
    switch (_state) {
    case State::IDLE:
        if (std::optional<std::string> next = _filepaths.Dequeue()) {
            _readerProgress = ReaderProgress{std::move(*next), 0, {}};
            ScheduleRead();
        }
        break;
    case State::READING:
        if (_jobHandle.isCompleted())
            HandleRead();
        break;
    case State::SENDING:
        break; // the upload's answer moves on
    }
}

void ChunkFileMessageSender::ScheduleRead()
{
    _state = State::READING;
    auto job = std::make_unique<ReadChunkFileJob>();
    job->filepath = _readerProgress->filepath;
    job->offset = _readerProgress->offset;
    job->success = 0;
    job->bytesRemaining = 0;
    _jobHandle = _jobs.schedule(std::move(job));
}

void ChunkFileMessageSender::HandleRead()
{
    ReadChunkFileJob* job = _jobHandle.result();
    if (job)
        LogJobMessages(job->messages);
    // success is set to 1 only at the very end of the job, so any early exit lands here, and
    // blocks collected earlier are discarded with the progress.
    if (!job || job->success != 1) {
        // Not retried in this run: the file stays on disk for the next start.
        _filepaths.Release(_readerProgress->filepath);
        _jobHandle.release();
        _readerProgress.reset();
        _state = State::IDLE;
        return;
    }
    // Only bytesRead bytes are taken: the rest of the 2048-byte buffer is zero fill and would
    // corrupt the last line.
    _readerProgress->bytes.append(job->result.data(), job->bytesRead);
    // Copied out before the handle is released, since job is not to be used after that.
    const bool more = job->bytesRemaining > 0;
    _jobHandle.release();
    if (more) {
        _readerProgress->offset += ReadChunkFileJob::BLOCK_SIZE;
        ScheduleRead();
    } else {
        SendFile();
    }
}

std::vector<std::string> ChunkFileMessageSender::PayloadsOf(std::string_view fileText, std::size_t limit,
                                                            std::size_t& dropped)
{
    std::string repaired;
    if (!Pellix::Utf8::isValid(fileText))
        repaired = Pellix::Utf8::sanitize(fileText);
    // text views either the caller's bytes or repaired, so repaired has to live until the loop is
    // done.
    const std::string_view text = repaired.empty() ? fileText : std::string_view(repaired);
    std::vector<std::string> parts;
    std::string body;
    const auto close = [&] {
        if (body.empty())
            return;
        body.push_back(']');
        parts.push_back(std::move(body));
        // A moved-from string has unspecified content; clearing it makes the body.empty() tests
        // reliable for the next array.
        body.clear();
    };
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        // The last line may lack its newline; start then ends up past the text and the loop stops.
        if (nl == std::string::npos)
            nl = text.size();
        std::string_view line(text.data() + start, nl - start);
        start = nl + 1;
        if (line.empty())
            continue;
        // Replaced before the size check, so an overlong line that is not JSON is sent as null
        // rather than counted as dropped.
        if (!nlohmann::json::accept(line))
            line = "null";
        // "[" + line + "]" alone must fit.
        if (line.size() + 2 > limit) {
            ++dropped;
            continue;
        }
        // body already contains its '[', so the additions are a comma, the line and the final ']'.
        // With limit 10, "[1234" plus 5678 gives 5 + 1 + 4 + 1 = 11, so the array is closed and
        // 5678 opens the next; with limit 11 both fit exactly.
        if (!body.empty() && body.size() + 1 + line.size() + 1 > limit)
            close();
        body.push_back(body.empty() ? '[' : ',');
        body.append(line);
    }
    close();
    return parts;
}

std::string ChunkFileMessageSender::PayloadOf(std::string_view fileText)
{
    std::size_t dropped = 0;
    // With npos as the limit nothing is split or dropped, so there is at most one part.
    std::vector<std::string> parts = PayloadsOf(fileText, std::string::npos, dropped);
    return parts.empty() ? std::string("[]") : std::move(parts.front());
}

void ChunkFileMessageSender::SendFile()
{
    _state = State::SENDING;
    std::size_t dropped = 0;
    _parts = PayloadsOf(_readerProgress->bytes, _payloadLimit, dropped);
    _nextPart = 0;
    if (dropped > 0)
        Log::Warning("ChunkFileMessageSender: " + std::to_string(dropped) + " record(s) of " + _readerProgress->filepath
                     + " over the log endpoint's limit of " + std::to_string(_payloadLimit) + " bytes dropped");
    // The parts hold their own copy of the text, so the raw bytes are freed for the duration of
    // the upload; the path is still needed.
    _readerProgress->bytes.clear();
    _readerProgress->bytes.shrink_to_fit();
    // SendNextPart() needs an element to send, and a file without usable records still has to pass
    // through HandleSuccess() to be cleared away.
    if (_parts.empty())
        _parts.emplace_back("[]");
    SendNextPart();
}

void ChunkFileMessageSender::SendNextPart()
{
    // The index advances before SendPayload runs, so HandleSuccess() sees the part after this one.
    // The text is moved out, which is why a retry reads the file again.
    SendPayload(std::move(_parts[_nextPart++]));
}

void ChunkFileMessageSender::HandleSuccess(const engine::WebResponse&)
{
    if (_nextPart < _parts.size()) {
        SendNextPart();
        return;
    }
    _parts.clear();
    // The deleter takes over the claim along with the path; without one, the claim has to end
    // here.
    if (fileDeleter)
        fileDeleter->EnqueueFilepath(_readerProgress->filepath);
    else
        _filepaths.Release(_readerProgress->filepath);
    _readerProgress.reset();
    _state = State::IDLE;
}

void ChunkFileMessageSender::HandleError(const engine::WebResponse&)
{
    _parts.clear();
    _retries.push_back({_readerProgress->filepath, engine::Clock::current().monotonic() + RETRY_SECONDS});
    _readerProgress.reset();
    _state = State::IDLE;
}

void ChunkFileMessageSender::QueueDueRetries()
{
    if (_retries.empty())
        return;
    const double now = engine::Clock::current().monotonic();
    // Moves due entries to the back, keeping the order in which they failed. An upload that failed
    // at 100 s is due at 130 s, and exactly 130 already counts as due.
    auto due = std::stable_partition(_retries.begin(), _retries.end(),
                                     [now](const Retry& r) { return r.due > now; });
    for (auto it = due; it != _retries.end(); ++it)
        _filepaths.EnqueueFilepath(it->filepath);
    _retries.erase(due, _retries.end());
}

} // namespace Pellix::LogStream
