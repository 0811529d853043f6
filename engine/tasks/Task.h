#pragma once
// Stepwise tasks: C++20 coroutines that a TaskRunner resumes once per frame on
// the main thread.
//
//     engine::Task fadeOut(Panel& p) {
//         while (p.alpha > 0) {
//             p.alpha -= 0.1f;
//             co_await engine::nextFrame();
//         }
//         co_await engine::waitSeconds(0.5);      // scaled game time
//         co_await loadNext();                     // another Task, run to its end
//     }
//     runner.start(fadeOut(panel));
//
// A Task is lazy: nothing runs until a runner starts it or another task awaits
// it. Started by a runner, it runs at once up to its first suspension, then
// continues from TaskRunner::resumeAll() whenever what it waits for is ready.
// Awaiting another Task runs that task inside the same chain (it shares the
// runner slot) and continues the awaiting task as soon as it ends, without
// losing a frame; an exception that escapes the awaited task is rethrown at the
// co_await. A task stopped by its runner has its coroutine frames (its own and
// those of the tasks it awaits) destroyed at their suspension points, so RAII
// in them runs.
//
// Awaitables besides Task: nextFrame(), waitSeconds(s), waitRealSeconds(s),
// waitUntil(pred); engine/net and engine/jobs add web requests and background
// jobs. Anything a task awaits must be one of these (or derive from TaskWait,
// below); tasks are not resumed from other threads.

#include <coroutine>
#include <exception>
#include <functional>
#include <source_location>
#include <utility>

namespace engine {

// Something a suspended task waits on. While the task waits, its runner calls
// ready() once per resumeAll(); when it returns true the task resumes. The
// awaitable lives in the coroutine frame, so it is destroyed with the task
// (a web request awaitable cancels its request then).
class TaskWait {
public:
    virtual bool ready() = 0;

protected:
    ~TaskWait() = default;
};

class Task;

namespace detail {
// Shared by a started task and every task it awaits, directly or not.
struct TaskChain {
    std::coroutine_handle<> leaf;   // the innermost suspended coroutine
    TaskWait* wait = nullptr;       // what it waits on; null: the next resumeAll()
};
} // namespace detail

class Task {
public:
    struct promise_type {
        // The name of the coroutine function, for diagnostics.
        explicit promise_type(std::source_location where = std::source_location::current())
            : functionName(where.function_name()) {}

        Task get_return_object() noexcept {
            return Task(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        auto final_suspend() noexcept {
            struct Final {
                bool await_ready() noexcept { return false; }
                std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
                    auto& p = h.promise();
                    if (p.continuation) {
                        p.chain->leaf = p.continuation;
                        p.chain->wait = nullptr;
                        return p.continuation;
                    }
                    return std::noop_coroutine();
                }
                void await_resume() noexcept {}
            };
            return Final{};
        }
        void return_void() noexcept {}
        void unhandled_exception() noexcept { error = std::current_exception(); }

        // Called by awaitables from their await_suspend().
        void waitOn(TaskWait* w) noexcept { chain->wait = w; }

        const char* functionName;
        detail::TaskChain ownChain;                  // in use when this task was started by a runner
        detail::TaskChain* chain = &ownChain;        // the chain this task runs in
        std::coroutine_handle<> continuation;        // the task awaiting this one
        std::exception_ptr error;
    };
    using Handle = std::coroutine_handle<promise_type>;

    Task() noexcept = default;
    Task(Task&& o) noexcept : _h(std::exchange(o._h, {})) {}
    Task& operator=(Task&& o) noexcept {
        if (this != &o) {
            reset();
            _h = std::exchange(o._h, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { reset(); }

    // False for a default-constructed or moved-from Task.
    bool valid() const noexcept { return static_cast<bool>(_h); }
    // True once the coroutine has run to its end (or thrown).
    bool done() const noexcept { return _h && _h.done(); }
    // The coroutine function's name ("engine::Task LevelMgr::LoadPlaylists()").
    const char* functionName() const noexcept { return _h ? _h.promise().functionName : ""; }

    // Gives up ownership of the coroutine frame (TaskRunner::start).
    Handle release() noexcept { return std::exchange(_h, {}); }

    // co_await someTask: runs it to its end inside the awaiting task's chain.
    // Awaiting a task that has already run, or an empty one, continues at once.
    auto operator co_await() & noexcept { return Awaiter{_h}; }
    auto operator co_await() && noexcept { return Awaiter{_h}; }

private:
    explicit Task(Handle h) noexcept : _h(h) {}
    void reset() noexcept {
        if (_h) _h.destroy();
        _h = {};
    }

    struct Awaiter {
        Handle child;
        bool await_ready() const noexcept { return !child || child.done(); }
        std::coroutine_handle<> await_suspend(Handle parent) noexcept {
            auto& c = child.promise();
            c.chain = parent.promise().chain;
            c.continuation = parent;
            c.chain->leaf = child;
            c.chain->wait = nullptr;
            return child;
        }
        void await_resume() const {
            if (child && child.promise().error) {
                // Rethrow once; the awaiting task may catch it.
                std::rethrow_exception(std::exchange(child.promise().error, {}));
            }
        }
    };

    Handle _h;
};

// ---- Awaitables -----------------------------------------------------------

// Resumes at the first resumeAll() of a later frame (engine::Time::frameCount
// has moved on).
class NextFrame final : public TaskWait {
public:
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) noexcept;
    void await_resume() const noexcept {}
    bool ready() override;

private:
    unsigned long long _frame = 0;
};

// Resumes once `seconds` of game time (engine::Time::time, which follows
// Time::timeScale) have passed since the task suspended. Always suspends, so
// waitSeconds(0) resumes at the next resumeAll().
class WaitSeconds final : public TaskWait {
public:
    explicit WaitSeconds(double seconds) noexcept : _seconds(seconds) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) noexcept;
    void await_resume() const noexcept {}
    bool ready() override;

private:
    double _seconds;
    double _start = 0.0;
};

// Like WaitSeconds, in real time (engine::Clock::current().monotonic()),
// independent of the time scale and of how frames were clamped.
class WaitRealSeconds final : public TaskWait {
public:
    explicit WaitRealSeconds(double seconds) noexcept : _seconds(seconds) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Task::Handle h) noexcept;
    void await_resume() const noexcept {}
    bool ready() override;

private:
    double _seconds;
    double _start = 0.0;
};

// Continues when the predicate is true: checked at the co_await (a condition
// that already holds does not cost a frame), then once per resumeAll(). An
// exception from the predicate ends the task like one thrown by the task.
class WaitUntil final : public TaskWait {
public:
    explicit WaitUntil(std::function<bool()> pred) : _pred(std::move(pred)) {}
    bool await_ready() { return _pred(); }
    void await_suspend(Task::Handle h) noexcept { h.promise().waitOn(this); }
    void await_resume() const noexcept {}
    bool ready() override { return _pred(); }

private:
    std::function<bool()> _pred;
};

inline NextFrame nextFrame() noexcept { return {}; }
inline WaitSeconds waitSeconds(double seconds) noexcept { return WaitSeconds(seconds); }
inline WaitRealSeconds waitRealSeconds(double seconds) noexcept { return WaitRealSeconds(seconds); }
// Compiler caveat (g++ 12): when a task is stopped while suspended in
// `co_await waitUntil([captures] {...})`, the temporaries of that co_await
// expression are destroyed twice. Keep captures trivial (pointers, ints) or
// poll with nextFrame() when the predicate owns objects.
inline WaitUntil waitUntil(std::function<bool()> pred) { return WaitUntil(std::move(pred)); }

} // namespace engine
