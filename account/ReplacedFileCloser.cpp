#include "account/ReplacedFileCloser.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace Pellix {

namespace {

// Closes in batches: the first descriptor of a batch wakes the thread, which
// lets a short while pass (so a burst of writes is not slowed down by the
// freeing it causes) and then closes everything that has come in.
class Closer {
public:
    ~Closer() {
        {
            std::lock_guard lk(_m);
            _stop = true;
        }
        _cv.notify_all();
        if (_thread.joinable()) _thread.join();
        for (int fd : _queue) ::close(fd);
    }

    void push(int fd) {
        bool wake = false;
        {
            std::lock_guard lk(_m);
            if (!_thread.joinable()) _thread = std::thread([this] { run(); });
            wake = _queue.empty();
            _queue.push_back(fd);
            ++_pending;
        }
        if (wake) _cv.notify_all();
    }

    void drain() {
        std::unique_lock lk(_m);
        if (_pending == 0) return;
        _hurry = true;
        _cv.notify_all();
        _idle.wait(lk, [this] { return _pending == 0; });
    }

private:
    static constexpr auto kBatchDelay = std::chrono::milliseconds(50);

    void run() {
        std::unique_lock lk(_m);
        for (;;) {
            _cv.wait(lk, [this] { return _stop || !_queue.empty(); });
            if (_queue.empty()) return;  // stopping
            _cv.wait_for(lk, kBatchDelay, [this] { return _stop || _hurry; });
            std::deque<int> batch;
            batch.swap(_queue);
            lk.unlock();
            for (int fd : batch) ::close(fd);
            lk.lock();
            _pending -= batch.size();
            if (_pending == 0) {
                _hurry = false;
                _idle.notify_all();
            }
        }
    }

    std::mutex _m;
    std::condition_variable _cv, _idle;
    std::deque<int> _queue;
    std::size_t _pending = 0;
    bool _stop = false;
    bool _hurry = false;
    std::thread _thread;
};

Closer& closer() {
    static Closer c;
    return c;
}

} // namespace

int ReplacedFileCloser::hold(const std::string& path) { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }

void ReplacedFileCloser::release(int fd) {
    if (fd >= 0) closer().push(fd);
}

void ReplacedFileCloser::drain() { closer().drain(); }

} // namespace Pellix
