#pragma once
// Pellix::ReplacedFileCloser — keeps the version of a file that an atomic
// write is about to replace open across the replacement, and lets it go on a
// background thread.
//
// Why: when the rename of a new version drops the last reference to the old
// one, the kernel evicts the old file inside the rename, on the calling
// thread, and frees its blocks. On ext4 mounted with "discard" that waits for
// the device to trim them: measured at 150 to 300 microseconds of the frame
// for every account write. With the old version still open, the rename only
// unlinks it, and the eviction happens when this closer's thread closes it.
//
//   int old = ReplacedFileCloser::hold(path);   // -1 when there is no file yet
//   engine::AtomicFile::write(path, bytes);
//   ReplacedFileCloser::release(old);
//
// The thread closes in batches, 50 ms after the first descriptor of a batch
// came in, so that a burst of writes does not compete with the freeing it
// causes. Thread-safe. The thread starts with the first release and is joined
// at exit after closing what is left.

#include <string>

namespace Pellix {

class ReplacedFileCloser {
public:
    // The file opened for reading, or -1 when it cannot be opened.
    static int hold(const std::string& path);
    // Closes the descriptor on the background thread (-1 does nothing).
    static void release(int fd);
    // Blocks until every released descriptor is closed.
    static void drain();
};

} // namespace Pellix
