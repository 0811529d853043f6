#include "tools/levelgen/WorkerPool.h"

#include <algorithm>
#include <chrono>

namespace levelgen {

namespace {

// Boards follow each other within microseconds, so an idle thread first
// watches for the next round for a short while before it sleeps: waking a
// sleeping thread costs more than a small board's share of work.
constexpr auto kSpin = std::chrono::microseconds(100);

inline void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

template <class Done>
bool spinUntil(Done done) {
    const auto until = std::chrono::steady_clock::now() + kSpin;
    for (int i = 1;; ++i) {
        if (done()) return true;
        relax();
        if (i % 64 == 0 && std::chrono::steady_clock::now() > until) return false;
    }
}

} // namespace

WorkerPool::WorkerPool(int threads) {
    for (int i = 1; i < std::max(1, threads); ++i) _workers.emplace_back([this] { _work(); });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(_mutex);
        _stop = true;
        _stopping.store(true);
    }
    _wake.notify_all();
    for (auto& t : _workers) t.join();
}

void WorkerPool::ForEach(int n, const std::function<void(int)>& fn) {
    if (n <= 0) return;
    if (_workers.empty() || n == 1) {
        for (int i = 0; i < n; ++i) fn(i);
        return;
    }
    constexpr int kMaxCount = 0xfffff;
    if (n > kMaxCount) {
        for (int base = 0; base < n; base += kMaxCount)
            ForEach(std::min(kMaxCount, n - base), [&](int i) { fn(base + i); });
        return;
    }
    uint32_t round;
    bool sleepers;
    {
        std::lock_guard lock(_mutex);
        _fn = &fn;
        _left.store(n);
        round = ++_round & kRoundMask;
        _claim.store(pack(round, static_cast<uint32_t>(n), 0)); // publishes the round
        sleepers = _sleepers > 0;
    }
    if (sleepers) _wake.notify_all();
    _drain(round);
    if (!spinUntil([&] { return _left.load() == 0; })) {
        std::unique_lock lock(_mutex);
        _finished.wait(lock, [&] { return _left.load() == 0; });
    }
    _fn = nullptr;
}

// Runs indexes of `round` until none is left. An index is claimed together
// with its round and the round's size, all in one word, so a worker that is
// late for a round never takes an index of the next one, nor one past its end.
void WorkerPool::_drain(uint32_t round) {
    int done = 0;
    for (;;) {
        uint64_t c = _claim.load();
        int i = -1;
        while (roundOf(c) == round && indexOf(c) < countOf(c)) {
            if (_claim.compare_exchange_weak(c, c + 1)) {
                i = static_cast<int>(indexOf(c));
                break;
            }
        }
        if (i < 0) break;
        (*_fn)(i);
        ++done;
    }
    if (done && _left.fetch_sub(done) == done) {
        std::lock_guard lock(_mutex); // the caller may be about to wait
        _finished.notify_all();
    }
}

void WorkerPool::_work() {
    uint32_t seen = 0;
    auto published = [&] { return roundOf(_claim.load()); };
    for (;;) {
        if (!spinUntil([&] { return published() != seen || _stopping.load(); })) {
            std::unique_lock lock(_mutex);
            ++_sleepers;
            _wake.wait(lock, [&] { return _stop || (_round & kRoundMask) != seen; });
            --_sleepers;
        }
        if (_stopping.load()) return;
        seen = published();
        _drain(seen);
    }
}

} // namespace levelgen
