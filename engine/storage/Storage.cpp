/*
 * Resolves the data and assets folders, reads whole files and replaces files atomically.
 * AtomicFile::write fills a temporary file, renames it over the target and, in background mode,
 * hands the still open descriptor to the Syncer, whose single thread syncs files and then their
 * folders in batches. With background sync off, the same steps run on the calling thread. The
 * folder overrides share one mutex, and the Syncer guards its queue and counters with its own.
 */
#include "engine/storage/Storage.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <sstream>
#include <system_error>
#include <thread>
#include <vector>
#include <csignal>
#include <unistd.h>

#ifndef TESRA_DEFAULT_ASSETS_DIR
#define TESRA_DEFAULT_ASSETS_DIR "assets"
#endif

namespace engine {

namespace {

std::mutex g_dirsMutex;
fs::path g_dataOverride;
fs::path g_assetsOverride;

fs::path defaultDataDir() {
    // A variable that is set but empty counts as unset, here and in the checks below.
    if (const char* d = std::getenv("TESRA_DATA_DIR"); d && *d) return d;
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x) return fs::path(x) / "tesra";
    if (const char* h = std::getenv("HOME"); h && *h) return fs::path(h) / ".local" / "share" / "tesra";
    return fs::temp_directory_path() / "tesra";
}

[[noreturn]] void fail(const std::string& what, const fs::path& p, int err) {
    throw std::system_error(err, std::generic_category(), what + " " + p.string());
}

void fsyncDir(const fs::path& dir) {
    // A bare file name has an empty parent path, which stands for the current folder. A folder
    // that cannot be opened is skipped silently.
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Syncs written files to the disk off the main thread, oldest first, each
// file's data before the folder entry that names it. A write wakes the
// thread only when it waits for work; writes that come while it works or
// gathers (a won level writes several files within a frame) join one batch,
// whose folders are synced once each.
class Syncer {
public:
    // The job owns fd: whoever takes it from the queue must close it.
    struct Job { int fd; fs::path dir; };

    // The thread leaves its loop only when the queue is empty, so jobs queued before the stop are
    // synced before join() returns.
    ~Syncer() {
        {
            std::lock_guard lk(_m);
            _stop = true;
        }
        _cv.notify_all();
        if (_thread.joinable()) _thread.join();
        for (auto& j : _queue) { ::fsync(j.fd); ::close(j.fd); fsyncDir(j.dir); }
    }

    void push(Job j) {
        bool wake;
        {
            std::lock_guard lk(_m);
            // The thread starts with the first job, so a process that queues none never creates
            // it.
            if (!_thread.joinable()) _thread = std::thread([this] { run(); });
            _queue.push_back(std::move(j));
            ++_pending;
            wake = _waiting;
        }
        if (wake) _cv.notify_one();
    }

    void waitIdle() {
        std::unique_lock lk(_m);
        // Returns before setting _hurry, because only the thread clears that flag, after finishing
        // work.
        if (_pending == 0) return;
        _hurry = true;  // no gathering: someone waits
        lk.unlock();
        _cv.notify_one();
        lk.lock();
        // Waits for the count to reach zero, so jobs that other threads push meanwhile prolong the
        // wait.
        _idle.wait(lk, [this] { return _pending == 0; });
    }

    size_t pending() {
        std::lock_guard lk(_m);
        return _pending;
    }

private:
    // How long the thread gathers writes once woken: a fraction of a frame.
    static constexpr auto kGather = std::chrono::milliseconds(2);

    void run() {
        std::unique_lock lk(_m);
        std::deque<Job> batch;
        std::vector<fs::path> dirs;
        for (;;) {
            _waiting = true;
            _cv.wait(lk, [this] { return _stop || !_queue.empty(); });
            _waiting = false;
            if (_queue.empty()) return;
            // The lock is released while gathering, so push() can add jobs; _waiting is already
            // false, so they do not wake the thread early.
            _cv.wait_for(lk, kGather, [this] { return _stop || _hurry; });
            // Taking the whole queue lets the slow syncs run without the lock, so push() does not
            // block on the disk.
            batch.swap(_queue);
            lk.unlock();
            dirs.clear();
            for (Job& j : batch) {
                ::fsync(j.fd);
                ::close(j.fd);
                if (std::find(dirs.begin(), dirs.end(), j.dir) == dirs.end()) dirs.push_back(std::move(j.dir));
            }
            for (const fs::path& d : dirs) fsyncDir(d);
            const size_t done = batch.size();
            batch.clear();
            lk.lock();
            // Lowered only after the syncs, so pending() includes the batch in progress. With 3
            // jobs in the batch and 1 pushed meanwhile, 4 becomes 1 and waiters stay blocked for
            // another round.
            _pending -= done;
            if (_pending == 0) {
                _hurry = false;
                _idle.notify_all();
            }
        }
    }

    std::mutex _m;
    std::condition_variable _cv, _idle;
    std::deque<Job> _queue;
    size_t _pending = 0;
    bool _stop = false;
    bool _waiting = false;  // the thread waits for work
    bool _hurry = false;    // someone waits for the syncs
    std::thread _thread;
};

Syncer& syncer() {
    static Syncer s;
    return s;
}

std::atomic<bool> g_backgroundSync{true};
std::atomic<unsigned> g_tmpCounter{0};

} // namespace

fs::path Storage::dataDir() {
    fs::path dir;
    {
        std::lock_guard lk(g_dirsMutex);
        dir = g_dataOverride.empty() ? defaultDataDir() : g_dataOverride;
    }
    std::error_code ec;
    // The error is dropped: the path is returned even when the folder could not be created.
    fs::create_directories(dir, ec);
    return dir;
}

fs::path Storage::assetsDir() {
    std::lock_guard lk(g_dirsMutex);
    if (!g_assetsOverride.empty()) return g_assetsOverride;
    if (const char* a = std::getenv("TESRA_ASSETS_DIR"); a && *a) return a;
    return TESRA_DEFAULT_ASSETS_DIR;
}

void Storage::setDataDir(const fs::path& dir) {
    std::lock_guard lk(g_dirsMutex);
    g_dataOverride = dir;
}

void Storage::setAssetsDir(const fs::path& dir) {
    std::lock_guard lk(g_dirsMutex);
    g_assetsOverride = dir;
}

std::optional<std::string> Storage::readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return std::move(ss).str();
}

void AtomicFile::write(const fs::path& path, std::string_view bytes) {
    const fs::path dir = path.parent_path();
    // Staying in the target's folder keeps the rename within one directory, and the pid and
    // counter keep concurrent writes from sharing a temporary file.
    fs::path tmp = path;
    tmp += ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(g_tmpCounter++);

    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) fail("cannot create", tmp, errno);
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            int err = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            fail("cannot write", tmp, err);
        }
        // write() may accept fewer bytes than asked, so the loop continues with the rest.
        p += n;
        left -= static_cast<size_t>(n);
    }
    // Read once, so that a switch during the write cannot make the two checks below disagree.
    const bool background = g_backgroundSync.load();
    if (!background) ::fsync(fd);
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        fail("cannot replace", path, err);
    }
    if (background) {
        // The descriptor still refers to the file after the rename, so the thread can sync it
        // without its path; the job now owns closing it.
        syncer().push({fd, dir});
    } else {
        ::close(fd);
        fsyncDir(dir);
    }
}

void AtomicFile::syncAll() { syncer().waitIdle(); }

size_t AtomicFile::removeStaleTemporaries(const fs::path& dir) {
    // Temporary names are "<target>.tmp<pid>-<counter>".
    size_t removed = 0;
    std::error_code ec;
    // A folder that cannot be opened gives an empty iteration, and so a result of 0.
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        const size_t at = name.rfind(".tmp");
        if (at == std::string::npos) continue;
        // For "save.json.tmp812-3" this is "812-3": the dash is at 3 and the pid is 812. Names
        // lacking digits before the dash or anything after it, such as ".tmp-3" or ".tmp812-", are
        // left alone.
        const std::string rest = name.substr(at + 4);
        const size_t dash = rest.find('-');
        if (dash == std::string::npos || dash == 0 || dash + 1 >= rest.size()) continue;
        if (rest.find_first_not_of("0123456789-") != std::string::npos) continue;
        const long pid = std::strtol(rest.substr(0, dash).c_str(), nullptr, 10);
        if (pid <= 0 || pid == ::getpid()) continue;
        // Signal 0 delivers nothing and only probes the pid. Just ESRCH means that no such process
        // exists; a permission error means one does, so the file is kept.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;  // its writer may still run
        if (fs::remove(entry.path(), ec)) ++removed;
    }
    return removed;
}

size_t AtomicFile::pendingSyncs() { return syncer().pending(); }

void AtomicFile::setBackgroundSync(bool on) { g_backgroundSync.store(on); }

} // namespace engine
