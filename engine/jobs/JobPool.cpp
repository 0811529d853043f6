/*
 * Worker threads take slots from one mutex-guarded queue in order and run their jobs, while each
 * slot's atomic state settles who owns it. A worker claims a slot by moving it from Queued to
 * Running and a handle gives one up by moving it from Queued to Dropped, so only one of them can
 * win. finish() publishes Done last, and that is the state handles wait for.
 */
#include "engine/jobs/JobPool.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

struct JobPool::Impl {
    mutable std::mutex m;
    std::condition_variable cv;
    std::deque<std::shared_ptr<detail::JobSlot>> queue;
    std::vector<std::thread> workers;
    bool stopping = false;

    static void finish(detail::JobSlot& s) {
        // The release store pairs with the acquire loads in JobHandle, so the outputs and error
        // written before it are visible to whoever sees Done.
        s.state.store(detail::JobSlot::Done, std::memory_order_release);
        s.state.notify_all();
    }

    void work() {
        for (;;) {
            std::shared_ptr<detail::JobSlot> slot;
            {
                std::unique_lock lk(m);
                cv.wait(lk, [&] { return stopping || !queue.empty(); });
                // Tested before the queue is touched, so a stopping worker leaves at once; the
                // destructor settles what was still queued.
                if (stopping) return;
                slot = std::move(queue.front());
                queue.pop_front();
            }
            int expected = detail::JobSlot::Queued;
            if (!slot->state.compare_exchange_strong(expected, detail::JobSlot::Running,
                                                     std::memory_order_acq_rel))
                continue;  // released before it started
            try {
                slot->job->execute();
            } catch (...) {
                slot->error = std::current_exception();
            }
            finish(*slot);
        }
    }
};

JobPool::JobPool(unsigned threads) : _impl(std::make_unique<Impl>()) {
    // hardware_concurrency() may return 0, which the clamp turns into 2; 16 hardware threads give
    // 4.
    if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 2u, 4u);
    for (unsigned i = 0; i < threads; ++i) _impl->workers.emplace_back([this] { _impl->work(); });
}

JobPool& JobPool::shared() {
    static JobPool pool;
    return pool;
}

JobPool::~JobPool() {
    std::deque<std::shared_ptr<detail::JobSlot>> left;
    {
        std::lock_guard lk(_impl->m);
        _impl->stopping = true;
        left.swap(_impl->queue);
    }
    _impl->cv.notify_all();
    // No worker can reach these any more: fail them before waiting for the
    // running jobs, so their handles never wait on a pool that is going away.
    for (auto& slot : left) {
        // A slot whose handle was already released is Dropped, fails this exchange and is left
        // alone.
        int expected = detail::JobSlot::Queued;
        if (slot->state.compare_exchange_strong(expected, detail::JobSlot::Running)) {
            slot->error = std::make_exception_ptr(std::runtime_error("job pool shut down before the job ran"));
            Impl::finish(*slot);
        }
    }
    for (auto& t : _impl->workers) t.join();
}

void JobPool::enqueue(std::shared_ptr<detail::JobSlot> slot) {
    {
        std::lock_guard lk(_impl->m);
        if (_impl->stopping) {
            slot->error = std::make_exception_ptr(std::runtime_error("job pool shut down"));
            Impl::finish(*slot);
            return;
        }
        _impl->queue.push_back(std::move(slot));
    }
    _impl->cv.notify_one();
}

unsigned JobPool::threadCount() const { return static_cast<unsigned>(_impl->workers.size()); }

std::size_t JobPool::queued() const {
    // Slots whose handles were released still count until a worker pops them.
    std::lock_guard lk(_impl->m);
    return _impl->queue.size();
}

} // namespace engine
