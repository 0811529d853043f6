#pragma once
// Background jobs on a small pool of worker threads.
//
// A job is an object that owns its inputs and outputs as members; execute()
// runs on a worker and touches nothing else. The main thread keeps the job's
// handle, polls it once per frame (isCompleted()), then reads the outputs
// (complete() / result() / take()) and releases the job:
//
//     struct ReadBlock final : engine::Job {
//         std::string path; std::int64_t offset = 0;      // inputs
//         std::string bytes; bool success = false;       // outputs
//         void execute() override { ... }
//     };
//     engine::JobPool pool;                               // owned by whoever runs jobs
//     auto h = pool.schedule(std::make_unique<ReadBlock>(...));
//     ...
//     if (h.isCompleted()) { ReadBlock& r = h.complete(); ...; h.release(); }
//
// From a task: `std::unique_ptr<ReadBlock> r = co_await std::move(h);`.

#include "engine/tasks/Task.h"

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace engine {

class Job {
public:
    virtual ~Job() = default;
    // Runs on a worker thread. An exception ends the job; complete() rethrows
    // it on the main thread.
    virtual void execute() = 0;
};

// A job made of a function; its return value is the output.
template <class R>
struct FunctionJob final : Job {
    explicit FunctionJob(std::function<R()> f) : fn(std::move(f)) {}
    void execute() override { value = fn(); }
    std::function<R()> fn;
    R value{};
};
template <>
struct FunctionJob<void> final : Job {
    explicit FunctionJob(std::function<void()> f) : fn(std::move(f)) {}
    void execute() override { fn(); }
    std::function<void()> fn;
};

namespace detail {
struct JobSlot {
    enum State : int { Queued, Running, Done, Dropped };
    std::unique_ptr<Job> job;
    std::atomic<int> state{Queued};
    std::exception_ptr error;  // written by the worker before Done
};
} // namespace detail

template <class J>
class JobHandle {
public:
    JobHandle() = default;
    JobHandle(JobHandle&&) noexcept = default;
    JobHandle& operator=(JobHandle&& o) noexcept {
        if (this != &o) {
            release();
            _slot = std::move(o._slot);
        }
        return *this;
    }
    JobHandle(const JobHandle&) = delete;
    JobHandle& operator=(const JobHandle&) = delete;
    ~JobHandle() { release(); }

    // Holds a job (scheduled and not yet released or taken).
    bool valid() const noexcept { return static_cast<bool>(_slot); }
    // The job has finished (or failed, or was dropped by a pool shutting down).
    bool isCompleted() const noexcept {
        return _slot && _slot->state.load(std::memory_order_acquire) == detail::JobSlot::Done;
    }
    // Blocks until the job has finished.
    void wait() const {
        if (!_slot) return;
        for (int s = _slot->state.load(std::memory_order_acquire); s != detail::JobSlot::Done;
             s = _slot->state.load(std::memory_order_acquire))
            _slot->state.wait(s, std::memory_order_acquire);
    }
    // Waits for the job, rethrows its exception, and returns it with its
    // outputs. The handle keeps owning it.
    J& complete() {
        if (!_slot) throw std::logic_error("JobHandle::complete on an empty handle");
        wait();
        if (_slot->error) std::rethrow_exception(_slot->error);
        return static_cast<J&>(*_slot->job);
    }
    // The finished job, or nullptr while it runs or when it failed.
    J* result() noexcept {
        if (!isCompleted() || _slot->error) return nullptr;
        return static_cast<J*>(_slot->job.get());
    }
    // complete(), then hands the job over; the handle is empty afterwards.
    std::unique_ptr<J> take() {
        complete();
        auto slot = std::move(_slot);
        return std::unique_ptr<J>(static_cast<J*>(slot->job.release()));
    }
    // Lets go of the job: one still queued is never run; one running finishes
    // on its worker and is freed there.
    void release() noexcept {
        if (!_slot) return;
        int queued = detail::JobSlot::Queued;
        _slot->state.compare_exchange_strong(queued, detail::JobSlot::Dropped, std::memory_order_acq_rel);
        _slot.reset();
    }

    class Awaiter final : public TaskWait {
    public:
        explicit Awaiter(JobHandle& h) : _h(h) {}
        bool await_ready() const noexcept { return !_h.valid() || _h.isCompleted(); }
        void await_suspend(Task::Handle t) noexcept { t.promise().waitOn(this); }
        // The finished job; rethrows its exception.
        std::unique_ptr<J> await_resume() {
            if (!_h.valid()) throw std::logic_error("awaiting an empty JobHandle");
            return _h.take();
        }
        bool ready() override { return _h.isCompleted(); }

    private:
        JobHandle& _h;
    };
    // co_await handle: continues on the frame after the job has finished.
    Awaiter operator co_await() & noexcept { return Awaiter(*this); }
    Awaiter operator co_await() && noexcept { return Awaiter(*this); }

private:
    friend class JobPool;
    explicit JobHandle(std::shared_ptr<detail::JobSlot> s) : _slot(std::move(s)) {}
    std::shared_ptr<detail::JobSlot> _slot;
};

class JobPool {
public:
    // threads 0: the machine's hardware threads, kept between 2 and 4.
    explicit JobPool(unsigned threads = 0);
    // Jobs still queued are dropped (their handles complete with an error);
    // running ones are waited for.
    ~JobPool();
    JobPool(const JobPool&) = delete;
    JobPool& operator=(const JobPool&) = delete;

    template <class J>
    [[nodiscard]] JobHandle<J> schedule(std::unique_ptr<J> job) {
        static_assert(std::is_base_of_v<Job, J>, "a job derives from engine::Job");
        auto slot = std::make_shared<detail::JobSlot>();
        slot->job = std::move(job);
        enqueue(slot);
        return JobHandle<J>(std::move(slot));
    }
    // A job from a function; the handle's job holds the return value in `value`.
    template <class F, class R = std::invoke_result_t<F&>>
    [[nodiscard]] JobHandle<FunctionJob<R>> run(F f) {
        return schedule(std::make_unique<FunctionJob<R>>(std::function<R()>(std::move(f))));
    }

    // The process's pool for the short work a frame hands off (rasterising
    // artwork, parsing packaged files), made on first use with the default
    // thread count.
    static JobPool& shared();

    unsigned threadCount() const;
    // Jobs queued and not yet started.
    std::size_t queued() const;

    struct Impl;

private:
    void enqueue(std::shared_ptr<detail::JobSlot> slot);
    std::unique_ptr<Impl> _impl;
};

} // namespace engine
