#pragma once
// Tells the parts of the running server about stored changes, whichever
// process made them: a thread reads the store's change log every
// kPollInterval, and at once when the store tells it that a change was noted
// (PostgreSQL's LISTEN/NOTIFY: ChangeLog::onNoted), and calls the subscribers
// of each new change's topic with its key. So an admin command's grant, or a
// change made through another server process, reaches the open feeds well
// within a second.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "server/store/ChangeLog.h"

namespace tesra::server {

class ChangeWatcher {
public:
    static constexpr std::chrono::milliseconds kPollInterval{200};
    using Callback = std::function<void(const store::Change&)>;

    // Starts after the newest change already logged.
    explicit ChangeWatcher(store::ChangeLog& log);
    ~ChangeWatcher();
    ChangeWatcher(const ChangeWatcher&) = delete;
    ChangeWatcher& operator=(const ChangeWatcher&) = delete;

    // Calls `callback` (on the watcher's thread) for every later change of
    // `topic`. Returns a token for unsubscribe().
    int64_t subscribe(std::string topic, Callback callback);
    // After it returns the callback is not running and will not run again.
    void unsubscribe(int64_t token);

    // Reads the log now instead of at the next tick (after a change this
    // process made itself).
    void poke();
    void stop();

private:
    void run();
    void deliver();

    store::ChangeLog& _log;
    int64_t _seen = 0;
    std::mutex _mutex;           // _subs, _stopping, _poked
    std::mutex _deliverMutex;    // held while callbacks run
    std::condition_variable _wake;
    std::multimap<std::string, std::pair<int64_t, Callback>, std::less<>> _subs;
    int64_t _nextToken = 1;
    bool _stopping = false;
    bool _poked = false;
    std::thread _thread;
};

} // namespace tesra::server
