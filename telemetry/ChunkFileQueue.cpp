/*
 * Keeps waiting paths in a deque for order, mirrored in _queued for quick duplicate checks, while
 * _claimed also remembers paths already taken off.
 */
#include "telemetry/ChunkFileQueue.h"

#include <algorithm>

namespace Pellix::LogStream {

void ChunkFileQueue::EnqueueFilepath(const std::string& filepath)
{
    _claimed.insert(filepath);
    if (_queued.insert(filepath).second)
        _filepaths.push_back(filepath);
}

std::optional<std::string> ChunkFileQueue::Dequeue()
{
    if (_filepaths.empty())
        return std::nullopt;
    std::string front = std::move(_filepaths.front());
    _filepaths.pop_front();
    // Forgetting the path here lets a failed upload queue it again.
    _queued.erase(front);
    return front;
}

void ChunkFileQueue::Release(const std::string& filepath)
{
    _claimed.erase(filepath);
    // The set is checked first because erasing the deque's end iterator would be undefined.
    if (_queued.erase(filepath) > 0)
        _filepaths.erase(std::find(_filepaths.begin(), _filepaths.end(), filepath));
}

bool ChunkFileQueue::IsQueued(const std::string& filepath) const
{
    return _queued.count(filepath) > 0;
}

bool ChunkFileQueue::IsClaimed(const std::string& filepath) const
{
    return _claimed.count(filepath) > 0;
}

std::vector<std::string> ChunkFileQueue::Filepaths() const
{
    return {_filepaths.begin(), _filepaths.end()};
}

} // namespace Pellix::LogStream
