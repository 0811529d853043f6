#pragma once
// Runs stepwise tasks (engine/tasks/Task.h) for the object that owns it. The
// main loop calls resumeAll() once per frame, after the frame services are
// pumped; every task whose awaitable is ready then runs to its next suspension.
//
// Main thread only. Tasks may start and stop tasks (their own runner's
// included, themselves included) while they run: a task that stops itself, or
// whose runner is stopped or destroyed while it runs, ends at its next
// suspension point and is then destroyed.

#include "engine/tasks/Task.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

namespace engine {

// Identifies one started task. Unique across all runners for the process; a
// default-constructed handle matches nothing.
class TaskHandle {
public:
    TaskHandle() = default;
    explicit operator bool() const { return _id != 0; }
    std::uint64_t id() const { return _id; }
    friend bool operator==(TaskHandle, TaskHandle) = default;

private:
    friend class TaskRunner;
    explicit TaskHandle(std::uint64_t id) : _id(id) {}
    std::uint64_t _id = 0;
};

class TaskRunner {
public:
    TaskRunner();
    // Stops every task (as stopAll()).
    ~TaskRunner();
    TaskRunner(TaskRunner&&) noexcept;
    TaskRunner& operator=(TaskRunner&&) noexcept;
    TaskRunner(const TaskRunner&) = delete;
    TaskRunner& operator=(const TaskRunner&) = delete;

    // Takes the task over and runs it at once up to its first suspension. The
    // name shows in error reports; empty: the coroutine function's name. An
    // empty Task gives an empty handle. A task that ends in that first step is
    // finished already when start() returns (isRunning() is false).
    TaskHandle start(Task task, std::string name = {});

    // Stops the task and destroys its coroutine frames (RAII in them runs).
    // Returns false when the handle is not a running task of this runner.
    bool stop(TaskHandle handle);
    // Stops every task, in the order they were started.
    void stopAll();
    // Resumes every task whose awaitable is ready, in the order they were
    // started, each at most once. Tasks started during the pass run their
    // first step in start() and are not resumed again in the same pass.
    void resumeAll();

    bool isRunning(TaskHandle handle) const;
    // Tasks started and not yet finished or stopped.
    std::size_t count() const;

    // Receives exceptions that escape a task (the task has ended; the frame
    // goes on). The default writes "[task] <name> failed: <what>" to stderr.
    // Passing an empty function restores the default.
    using ErrorHandler = std::function<void(const std::string& taskName, std::exception_ptr error)>;
    static void setErrorHandler(ErrorHandler handler);

    struct Impl;

private:
    std::shared_ptr<Impl> _impl;
};

} // namespace engine
