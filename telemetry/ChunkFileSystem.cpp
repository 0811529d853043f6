/*
 * Wires writer, sender, deleter and janitor together and steps them from the main thread. Files
 * closed by the writer reach the sender through _sendQueue, and uploaded ones go on to the
 * deleter, which shares that queue. GetChunkFilepaths() is the common directory scan: the writer
 * uses it at start-up and ExpireChunkFileJob on a worker thread, so it works from its arguments
 * alone.
 */
#include "telemetry/ChunkFileSystem.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include "engine/storage/Storage.h"

namespace Pellix::LogStream {

namespace fs = std::filesystem;

void ChunkFileSystem::Init(const std::string& basename, const std::string& endpoint)
{
    Init(basename, endpoint, engine::Storage::dataDir());
}

void ChunkFileSystem::Init(const std::string& basename, const std::string& endpoint, const fs::path& rootPath,
                           engine::JobPool* jobs)
{
    engine::JobPool& pool = jobs ? *jobs : ChunkFileJobPool();
    _writer = std::make_unique<ChunkFileMessageWriter>(rootPath);
    _sender = std::make_unique<ChunkFileMessageSender>(_sendQueue, pool);
    _janitor = std::make_unique<ChunkFileJanitor>(rootPath, pool);
    _deleter = std::make_unique<ChunkFileDeleter>(_sendQueue, pool);
    _janitor->SetBasename(basename);
    _endpoint = endpoint;
    _sender->SetFileDeleter(_deleter.get());
    _sender->SetURL(endpoint);
    _writer->SetMessageQueue(&_sendQueue);
    // Must come after SetMessageQueue: SetBasename() queues the files left by earlier runs, and
    // without a queue it would skip them.
    _writer->SetBasename(basename);
}

void ChunkFileSystem::Update()
{
    if (!_writer)
        return;
    // The writer goes first so that a file it closes for idleness can be picked up by an idle
    // sender in the same frame.
    _writer->Update();
    if (Sends())
        _sender->Update();
    _deleter->Update();
    _janitor->Update();
}

void ChunkFileSystem::UpdateTransfers()
{
    if (!_writer || !Sends())
        return;
    _sender->Update();
    _deleter->Update();
}

bool ChunkFileSystem::TransfersIdle() const
{
    // Retries still waiting for their time do not count as activity, because the sender's Idle()
    // ignores them.
    return !_writer || !Sends() || (_sender->Idle() && _deleter->Idle());
}

void ChunkFileSystem::Flush()
{
    if (_writer)
        _writer->Flush();
}

static bool matchesPattern(std::string_view name, std::string_view prefix, std::string_view suffix)
{
    // The length test comes first: it keeps the suffix position from wrapping below zero and stops
    // prefix and suffix from overlapping.
    return name.size() >= prefix.size() + suffix.size()
        && name.substr(0, prefix.size()) == prefix
        && name.substr(name.size() - suffix.size()) == suffix;
}

std::deque<std::string> ChunkFileSystem::GetChunkFilepaths(const fs::path& rootPath, const std::string& basename)
{
    const std::string prefix = std::string(ChunkFileMessageWriter::FILE_PREFIX) + basename + ".";
    const std::string_view suffix = ChunkFileMessageWriter::FILE_EXTENSION;

    std::vector<std::string> paths;
    std::error_code ec;
    fs::directory_iterator it(rootPath, ec);
    if (ec)
        return {};
    for (const fs::directory_entry& entry : it) {
        const std::string name = entry.path().filename().string();
        if (!matchesPattern(name, prefix, suffix))
            continue;
        std::error_code fileEc;
        if (!entry.is_regular_file(fileEc))
            continue;
        paths.push_back(entry.path().string());
    }
    // Directory order is unspecified, but callers drop or delete from the front as the oldest.
    // Times with equally many digits sort as text in time order, 1700000000 before 1700000001.
    std::sort(paths.begin(), paths.end());
    return {std::make_move_iterator(paths.begin()), std::make_move_iterator(paths.end())};
}

} // namespace Pellix::LogStream
