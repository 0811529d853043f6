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
    // A round runs fn for indexes [0, count). _claim holds the round (24
    // bits), its count and the next index to take (20 bits each); _left
    // counts the calls not finished. _fn is set before a round is published.
    static constexpr uint32_t kRoundMask = (1u << 24) - 1;
    static constexpr uint64_t pack(uint32_t round, uint32_t count, uint32_t index) {
        return uint64_t{round} << 40 | uint64_t{count} << 20 | index;
    }
    static constexpr uint32_t roundOf(uint64_t c) { return static_cast<uint32_t>(c >> 40); }
    static constexpr uint32_t countOf(uint64_t c) { return static_cast<uint32_t>(c >> 20) & 0xfffffu; }
    static constexpr uint32_t indexOf(uint64_t c) { return static_cast<uint32_t>(c) & 0xfffffu; }
    const std::function<void(int)>* _fn = nullptr;
    std::atomic<uint64_t> _claim{0};
    std::atomic<int> _left{0};
    uint32_t _round = 0;  // the last round published (under _mutex)
    int _sleepers = 0;    // workers waiting on _wake (under _mutex)
    bool _stop = false;   // under _mutex
    std::atomic<bool> _stopping{false};
};

} // namespace levelgen
