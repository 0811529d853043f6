#pragma once
// The hand-over between a chunk file writer and the sender that uploads its
// closed files.
//
// The writer queues each file it closes (and, at start-up, the files earlier
// runs left behind). The sender takes paths off the front, one at a time, and
// may put a path back at the end after a failed upload. A path is never queued
// twice.
//
// A path stays *claimed* from the moment it is queued until its owner calls
// Release(): while it waits in the queue, while it is being read and sent,
// while a retry is pending and while it waits for or undergoes deletion. The
// writer never gives a new chunk file the name of a claimed path, so a file
// that is still on its way to the server is never appended to again.
//
// Whoever finishes with a file releases it: the deleter once its delete job
// has completed, the sender when it drops a file for this run (an unreadable
// file stays on disk and is queued again at the next start).
//
// Main thread only, like the writer and the sender's per-frame step.

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace Pellix::LogStream {

class ChunkFileQueue {
public:
    // Appends the path unless it is already waiting in the queue; claims it.
    void EnqueueFilepath(const std::string& filepath);
    // Takes the oldest waiting path off the queue; it stays claimed.
    std::optional<std::string> Dequeue();
    // Ends the claim on a path (and drops it from the queue if it still waits).
    void Release(const std::string& filepath);

    // True while the path waits in the queue.
    bool IsQueued(const std::string& filepath) const;
    // True from EnqueueFilepath until Release.
    bool IsClaimed(const std::string& filepath) const;

    std::size_t Count() const { return _filepaths.size(); }
    bool Empty() const { return _filepaths.empty(); }
    // The waiting paths, front first.
    std::vector<std::string> Filepaths() const;

private:
    std::deque<std::string> _filepaths;
    std::unordered_set<std::string> _queued;
    std::unordered_set<std::string> _claimed;
};

} // namespace Pellix::LogStream
