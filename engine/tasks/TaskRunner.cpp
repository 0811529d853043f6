/*
 * Keeps started coroutines as entries in a shared Impl and moves each forward one step at a time.
 * start() appends an entry and runs its first step; resumeAll() then steps the ones whose wait is
 * ready. An entry is live while its root handle is set, and compact() removes dead ones once no
 * pass is walking the list. Frames that are executing can't be destroyed, so stopping such a task
 * only sets a flag, which step() acts on when control comes back. Escaped exceptions go to one
 * process-wide handler, or to stderr.
 */
#include "engine/tasks/TaskRunner.h"

#include <algorithm>
#include <atomic>
#include <iostream>
#include <vector>

namespace engine {

namespace {

// Starts at 1 because id 0 marks an empty TaskHandle.
std::atomic<std::uint64_t> g_nextTaskId{1};

TaskRunner::ErrorHandler& errorHandler() {
    static TaskRunner::ErrorHandler h;
    return h;
}

std::string describe(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& x) {
        return x.what();
    } catch (...) {
        return "unknown exception";
    }
}

void report(const std::string& name, std::exception_ptr e) {
    if (auto& h = errorHandler()) {
        try {
            h(name, e);
        } catch (...) {
            // Swallowed here: if it escaped through resumeAll(), passDepth would stay raised and
            // compact() would never erase again.
            std::cerr << "[task] error handler threw while reporting " << name << "\n";
        }
        return;
    }
    std::cerr << "[task] " << name << " failed: " << describe(e) << std::endl;
}

} // namespace

struct TaskRunner::Impl {
    struct Entry {
        std::uint64_t id;
        std::string name;
        Task::Handle root;             // null once finished or stopped
        bool resuming = false;         // its coroutine is executing right now
        bool stopRequested = false;    // stop() while resuming: destroy afterwards
    };

    // Entries sit behind pointers so that an Entry& held by step() stays valid when the running
    // task starts another and the vector grows.
    std::vector<std::unique_ptr<Entry>> entries;
    int passDepth = 0;                 // resumeAll() passes in progress

    Entry* find(std::uint64_t id) {
        for (auto& e : entries)
            if (e->id == id && e->root) return e.get();
        return nullptr;
    }

    // Destroys the coroutine frames of an entry that is not executing.
    static void destroy(Entry& e) {
        // The handle is cleared before the frames go, so a destructor that stops this same task
        // finds nothing and can't destroy it twice.
        auto h = std::exchange(e.root, {});
        if (h) h.destroy();
    }

    // Runs one step of the entry's chain. `self` keeps the runner's state alive
    // while the task runs, even if the task destroys the runner.
    static void step(const std::shared_ptr<Impl>& self, Entry& e) {
        auto& chain = e.root.promise().ownChain;
        chain.wait = nullptr;
        e.resuming = true;
        chain.leaf.resume();
        e.resuming = false;
        // Completion is tested before stopRequested, so a task that stops itself and then throws
        // in the same step still has its error reported.
        if (e.root.done()) {
            auto error = std::exchange(e.root.promise().error, {});
            // Copied because destructors run by destroy() may lead to compact(), which frees the
            // entry.
            std::string name = e.name;
            destroy(e);
            if (error) report(name, error);
        } else if (e.stopRequested) {
            destroy(e);
        }
        (void)self;
    }

    void compact() {
        // resumeAll() walks by index: with A, B, C and i at 1, erasing A would move C into slot 1
        // and the pass would skip it.
        if (passDepth > 0) return;
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [](const std::unique_ptr<Entry>& e) { return !e->root; }),
                      entries.end());
    }

    void stopAll() {
        // Destructors of task locals may start or stop tasks: go round until
        // nothing is left that can be stopped now.
        for (;;) {
            bool any = false;
            for (std::size_t i = 0; i < entries.size(); ++i) {
                Entry& e = *entries[i];
                if (!e.root) continue;
                if (e.resuming) {
                    // Doesn't set any: this entry stays live until its step returns, so counting
                    // it would keep the outer loop spinning.
                    e.stopRequested = true;
                    continue;
                }
                destroy(e);
                any = true;
            }
            if (!any) break;
        }
        compact();
    }
};

TaskRunner::TaskRunner() : _impl(std::make_shared<Impl>()) {}

TaskRunner::~TaskRunner() {
    if (_impl) _impl->stopAll();
}

TaskRunner::TaskRunner(TaskRunner&& o) noexcept = default;

TaskRunner& TaskRunner::operator=(TaskRunner&& o) noexcept {
    if (this != &o) {
        // The target's own tasks must be stopped before its Impl is replaced; swapping the pointer
        // alone wouldn't do it.
        if (_impl) _impl->stopAll();
        _impl = std::move(o._impl);
    }
    return *this;
}

TaskHandle TaskRunner::start(Task task, std::string name) {
    if (!task.valid()) return {};
    if (!_impl) _impl = std::make_shared<Impl>();
    Task::Handle h = task.release();
    if (name.empty()) name = h.promise().functionName;
    auto entry = std::make_unique<Impl::Entry>();
    entry->id = g_nextTaskId.fetch_add(1, std::memory_order_relaxed);
    entry->name = std::move(name);
    entry->root = h;
    h.promise().ownChain.leaf = h;
    Impl::Entry& e = *entry;
    // Saved now because the entry may be freed before the return, if the task ends in its first
    // step.
    const std::uint64_t id = e.id;
    auto self = _impl;
    self->entries.push_back(std::move(entry));
    Impl::step(self, e);
    self->compact();
    return TaskHandle(id);
}

// Returns true once per task: for one that is executing, the frames go later, but a second stop()
// already gives false.
bool TaskRunner::stop(TaskHandle handle) {
    if (!_impl || !handle) return false;
    Impl::Entry* e = _impl->find(handle.id());
    if (!e || e->stopRequested) return false;
    if (e->resuming) {
        e->stopRequested = true;
    } else {
        Impl::destroy(*e);
        _impl->compact();
    }
    return true;
}

void TaskRunner::stopAll() {
    if (_impl) _impl->stopAll();
}

void TaskRunner::resumeAll() {
    if (!_impl) return;
    auto self = _impl;  // a task may destroy this runner
    Impl& impl = *self;
    ++impl.passDepth;
    const std::size_t n = impl.entries.size();  // tasks started during the pass wait
    for (std::size_t i = 0; i < n && i < impl.entries.size(); ++i) {
        Impl::Entry& e = *impl.entries[i];
        // A task may call resumeAll() itself; the nested pass must skip every task still on the
        // call stack, as resuming a running coroutine is undefined.
        if (!e.root || e.resuming || e.stopRequested) continue;
        auto& chain = e.root.promise().ownChain;
        bool go = true;
        if (chain.wait) {
            try {
                go = chain.wait->ready();
            } catch (...) {
                // A wait that throws ends the task from outside, so the coroutine's own try blocks
                // never see the exception.
                std::string name = e.name;
                Impl::destroy(e);
                report(name, std::current_exception());
                continue;
            }
        }
        if (go) Impl::step(self, e);
    }
    --impl.passDepth;
    impl.compact();
}

bool TaskRunner::isRunning(TaskHandle handle) const {
    if (!_impl || !handle) return false;
    const Impl::Entry* e = _impl->find(handle.id());
    return e && !e->stopRequested;
}

std::size_t TaskRunner::count() const {
    if (!_impl) return 0;
    return static_cast<std::size_t>(std::count_if(
        _impl->entries.begin(), _impl->entries.end(),
        [](const std::unique_ptr<Impl::Entry>& e) { return e->root && !e->stopRequested; }));
}

void TaskRunner::setErrorHandler(ErrorHandler handler) { errorHandler() = std::move(handler); }

} // namespace engine
