#pragma once
// The generator's worker threads, started once for a whole run.
//
// ForEach(n, fn) runs fn(0) .. fn(n - 1) on the workers and the calling
// thread together and returns when every call has finished. Which thread runs
// which index is left to chance, so fn writes only its own index's result.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace levelgen {

class WorkerPool {
public:
    // `threads` counts the calling thread: 1 starts no worker.
    explicit WorkerPool(int threads);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    int threads() const { return static_cast<int>(_workers.size()) + 1; }
    void ForEach(int n, const std::function<void(int)>& fn);

private:
    void _work();
    void _drain(uint32_t round);

    std::vector<std::thread> _workers;
    std::mutex _mutex;
    std::condition_variable _wake, _finished;
    // A round runs fn for indexes [0, _count). _claim holds the round (high
    // half) and the next index to take (low half); _left counts the calls not
    // finished. _fn and _count are set before a round is published in _claim.
    const std::function<void(int)>* _fn = nullptr;
    std::atomic<int> _count{0};
    std::atomic<uint64_t> _claim{0};
    std::atomic<int> _left{0};
    uint32_t _round = 0;  // the last round published (under _mutex)
    int _sleepers = 0;    // workers waiting on _wake (under _mutex)
    bool _stop = false;   // under _mutex
    std::atomic<bool> _stopping{false};
};

} // namespace levelgen
