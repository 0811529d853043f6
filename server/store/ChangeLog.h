#pragma once
// A log of changes that running servers must hear about: an admin grant for an
// account, a new versions document, a published asset. Writers append a row
// (topic, key) in the transaction of the change itself; every server process
// reads the rows past the last one it saw (server/ChangeWatcher.h polls it),
// so a change made by the admin command, another process, reaches open feeds.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tesra::server::store {

struct Change {
    int64_t seq = 0;     // rises with every change
    std::string topic;   // what changed: "sdata.extdata", "gdata.doc"...
    std::string key;     // whose: an account id, a document name...
};

class ChangeLog {
public:
    virtual ~ChangeLog() = default;
    // Appends a change on its own (a write that has no transaction of its own
    // to put it in).
    virtual void note(const std::string& topic, const std::string& key) = 0;
    // The changes after `seq`, oldest first, at most `limit`.
    virtual std::vector<Change> since(int64_t seq, size_t limit) = 0;
    // The newest change's seq (0 when none): where a new watcher starts.
    virtual int64_t latest() = 0;
    // Calls `wake` (on a thread of the store's) whenever a change may have
    // been appended, by any process; nullptr stops it. A store that cannot
    // tell never calls it, and the log is read on a timer only.
    virtual void onNoted(std::function<void()> wake) { (void)wake; }
};

} // namespace tesra::server::store
