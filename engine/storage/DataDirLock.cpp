/*
 * Claims a data folder by keeping one flocked descriptor open: acquire stores it only once the
 * lock is taken, and release, which the destructor also runs, closes it.
 */
#include "engine/storage/DataDirLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace engine {

DataDirLock::~DataDirLock() { release(); }

bool DataDirLock::acquire(const std::filesystem::path& dataDir) {
    // A holder succeeds at once, without looking at dataDir.
    if (_fd >= 0) return true;
    std::filesystem::create_directories(dataDir);
    const std::filesystem::path path = dataDir / FILE_NAME;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + path.string());
    int rc;
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved first because close() may overwrite errno.
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK) return false;
        throw std::system_error(err, std::generic_category(), "cannot lock " + path.string());
    }
    _fd = fd;
    return true;
}

void DataDirLock::release() {
    if (_fd < 0) return;
    ::close(_fd);  // drops the lock
    _fd = -1;
}

} // namespace engine
