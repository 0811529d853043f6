/*
 * Passes logged changes to subscribers on one background thread. The thread sleeps until a poke, a
 * stop or the poll interval, then reads the log in batches from the last sequence number it saw.
 * `_mutex` guards the subscriptions and flags and is released while callbacks run; `_deliverMutex`
 * is held for the whole delivery. Code that needs both takes `_deliverMutex` first.
 */
#include "server/ChangeWatcher.h"

#include <exception>
#include <vector>

#include "server/ServerLog.h"

namespace tesra::server {

namespace {
constexpr size_t kBatch = 500;
}

ChangeWatcher::ChangeWatcher(store::ChangeLog& log) : _log(log), _seen(log.latest()) {
    _thread = std::thread([this] { run(); });
    _log.onNoted([this] { poke(); });
}

ChangeWatcher::~ChangeWatcher() { stop(); }

int64_t ChangeWatcher::subscribe(std::string topic, Callback callback) {
    std::lock_guard lock(_mutex);
    const int64_t token = _nextToken++;
    _subs.emplace(std::move(topic), std::make_pair(token, std::move(callback)));
    return token;
}

void ChangeWatcher::unsubscribe(int64_t token) {
    // Waits for a running delivery to end. A callback must therefore not call this: its own thread
    // already holds the mutex.
    std::lock_guard deliverLock(_deliverMutex);
    std::lock_guard lock(_mutex);
    for (auto it = _subs.begin(); it != _subs.end(); ++it)
        if (it->second.first == token) {
            _subs.erase(it);
            return;
        }
}

void ChangeWatcher::poke() {
    std::lock_guard lock(_mutex);
    _poked = true;
    _wake.notify_one();
}

void ChangeWatcher::stop() {
    if (!_thread.joinable()) return;  // stopped before: the store may be gone
    // Unhooked before the join, so that the log no longer calls into a watcher that is going away.
    _log.onNoted(nullptr);
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        _wake.notify_one();
    }
    if (_thread.joinable()) _thread.join();
}

void ChangeWatcher::run() {
    for (;;) {
        {
            std::unique_lock lock(_mutex);
            _wake.wait_for(lock, kPollInterval, [this] { return _stopping || _poked; });
            if (_stopping) return;
            _poked = false;
        }
        try {
            deliver();
        } catch (const std::exception& e) {
            log::warning(std::string("reading the change log: ") + e.what());
        }
    }
}

void ChangeWatcher::deliver() {
    std::lock_guard deliverLock(_deliverMutex);
    for (;;) {
        const auto changes = _log.since(_seen, kBatch);
        for (const auto& change : changes) {
            // Advanced before the callbacks, so a change whose subscriber throws is not delivered
            // again.
            _seen = change.seq;
            std::vector<Callback> targets;
            {
                // Callbacks are copied out under the lock, so they may themselves subscribe or
                // poke.
                std::lock_guard lock(_mutex);
                auto [from, to] = _subs.equal_range(change.topic);
                for (auto it = from; it != to; ++it) targets.push_back(it->second.second);
            }
            for (auto& cb : targets) {
                try {
                    cb(change);
                } catch (const std::exception& e) {
                    log::warning("change subscriber for " + change.topic + ": " + e.what());
                }
            }
        }
        // A full batch may mean more is waiting, so 500 changes cause another read and 499 end the
        // loop.
        if (changes.size() < kBatch) return;
    }
}

} // namespace tesra::server
