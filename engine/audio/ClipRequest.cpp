/*
 * Loads clips on a worker thread and publishes each result through a shared request. Callers queue
 * a job and keep the request; the worker decodes outside the lock and then marks it loaded or
 * failed. One mutex guards the queue and both flags, while each request's state is an atomic of
 * its own.
 */
#include "engine/audio/ClipRequest.h"

namespace engine {

std::shared_ptr<ClipRequest> ClipRequest::ready(std::shared_ptr<const AudioClip> clip) {
    auto r = std::make_shared<ClipRequest>(clip ? clip->name() : std::string());
    if (clip)
        r->complete(std::move(clip));
    else
        r->fail("no clip");
    return r;
}

void ClipRequest::complete(std::shared_ptr<const AudioClip> clip) {
    _clip = std::move(clip);
    // The release store comes after the clip is written, so a thread that reads Loaded with
    // acquire also sees the clip. A null clip counts as a failure.
    _state.store(_clip ? Loaded : Failed, std::memory_order_release);
}

void ClipRequest::fail(std::string error) {
    _error = std::move(error);
    _state.store(Failed, std::memory_order_release);
}

// _thread is the last member declared, so the mutex, conditions, queue and flags exist before
// run() uses them.
ClipLoader::ClipLoader() : _thread([this] { run(); }) {}

ClipLoader::~ClipLoader() {
    std::deque<Job> abandoned;
    {
        std::lock_guard<std::mutex> lk(_m);
        _stop = true;
        abandoned.swap(_queue);
    }
    _cv.notify_all();
    // A decode already under way finishes and settles its own request; only jobs taken from the
    // queue are failed below.
    _thread.join();
    for (auto& j : abandoned) j.request->fail("loader closed");
}

std::shared_ptr<ClipRequest> ClipLoader::load(std::filesystem::path path, std::string name) {
    auto r = std::make_shared<ClipRequest>(name);
    {
        std::lock_guard<std::mutex> lk(_m);
        _queue.push_back({std::move(path), r});
    }
    _cv.notify_one();
    return r;
}

void ClipLoader::waitAll() {
    std::unique_lock<std::mutex> lk(_m);
    _idle.wait(lk, [this] { return _queue.empty() && !_busy; });
}

void ClipLoader::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lk(_m);
            _cv.wait(lk, [this] { return _stop || !_queue.empty(); });
            if (_stop) break;
            job = std::move(_queue.front());
            _queue.pop_front();
            // Set under the same lock as the pop, so waitAll cannot see an empty queue and an idle
            // worker while this job is still to be decoded.
            _busy = true;
        }
        std::string error;
        auto clip = AudioClip::decode(job.path, job.request->name(), &error);
        if (clip)
            job.request->complete(std::move(clip));
        else
            job.request->fail(error);
        {
            std::lock_guard<std::mutex> lk(_m);
            _busy = false;
        }
        _idle.notify_all();
    }
    {
        std::lock_guard<std::mutex> lk(_m);
        _busy = false;
    }
    _idle.notify_all();
}

} // namespace engine
