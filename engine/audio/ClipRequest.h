#pragma once
// An asynchronous load of one audio clip. The main thread polls isDone();
// the clip is there once it returns true (and the load did not fail).

#include "engine/audio/AudioClip.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace engine {

class ClipRequest {
public:
    explicit ClipRequest(std::string name) : _name(std::move(name)) {}

    // A request that is already complete (clips made in memory).
    static std::shared_ptr<ClipRequest> ready(std::shared_ptr<const AudioClip> clip);

    const std::string& name() const { return _name; }
    // True once the load has ended, successfully or not.
    bool isDone() const { return _state.load(std::memory_order_acquire) != Loading; }
    bool failed() const { return _state.load(std::memory_order_acquire) == Failed; }
    // True when done and the clip is there: what "finished loading" means to the players.
    bool isLoaded() const { return _state.load(std::memory_order_acquire) == Loaded; }
    // The clip once loaded, else nullptr.
    std::shared_ptr<const AudioClip> clip() const { return isLoaded() ? _clip : nullptr; }
    const std::string& error() const { return _error; }

    // Completion, from whichever thread decoded the clip. Exactly one of them, once.
    void complete(std::shared_ptr<const AudioClip> clip);
    void fail(std::string error);

private:
    enum State { Loading, Loaded, Failed };
    std::string _name;
    std::shared_ptr<const AudioClip> _clip;
    std::string _error;
    std::atomic<int> _state{Loading};
};

// Decodes clip files on one background thread, in the order asked.
class ClipLoader {
public:
    ClipLoader();
    ~ClipLoader();  // abandons what is still queued; requests in flight end as failed
    ClipLoader(const ClipLoader&) = delete;
    ClipLoader& operator=(const ClipLoader&) = delete;

    std::shared_ptr<ClipRequest> load(std::filesystem::path path, std::string name);
    // Blocks until the queue is empty (tools and tests).
    void waitAll();

private:
    void run();
    struct Job {
        std::filesystem::path path;
        std::shared_ptr<ClipRequest> request;
    };
    std::mutex _m;
    std::condition_variable _cv;
    std::condition_variable _idle;
    std::deque<Job> _queue;
    bool _busy = false;
    bool _stop = false;
    std::thread _thread;
};

} // namespace engine
