#pragma once
// Asynchronous web requests and packaged-file reads.
//
// One worker thread per client runs libcurl's multi interface (and reads the
// files); results come back on the main thread when the client's frame
// service runs (FrameServices::pumpAll(), once per frame). Requests never send
// "Expect: 100-continue". The game uses WebClient::shared(): one curl worker
// for the process, kept as a global because its callers (content/'s loading
// tasks) sit below the scene and have no engine to ask; tests may make their
// own clients.
//
// Callback style:
//     auto h = engine::WebClient::shared().send(engine::WebRequest::get(url),
//                                               [](engine::WebResponse& r) { ... });
//     // keep h: destroying it cancels the request (h.detach() lets it run on)
// Task style:
//     engine::WebResponse r = co_await engine::fetch(engine::WebRequest::put(url, body, "application/json"));
//     // stopping the task cancels the request

#include "engine/net/WebRequest.h"
#include "engine/tasks/Task.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class WebRequestHandle;

class WebClient {
public:
    using Callback = std::function<void(WebResponse&)>;

    // Starts the worker thread and registers the client's frame service.
    WebClient();
    // Cancels every request (no callback runs), stops and joins the worker.
    ~WebClient();
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    // The game's client, made on first use and shut down at exit.
    static WebClient& shared();

    // Sends the request; the callback runs on the main thread from pump(),
    // exactly once, unless the request is cancelled first. An exception from
    // the callback is written to stderr and does not stop other deliveries.
    [[nodiscard]] WebRequestHandle send(WebRequest request, Callback callback);

    // Delivers the results that have arrived (the frame service calls this).
    void pump();
    // Requests sent whose callback has not run and that were not cancelled.
    std::size_t pending() const;

    // The CA certificates (a PEM file) that https answers are verified
    // against, in place of the system's bundle (a local server with its own
    // certificate). Empty: the system's. Verification is never switched off.
    // Applies to requests sent afterwards.
    void setCaFile(std::string pemPath);

    struct Impl;

private:
    std::shared_ptr<Impl> _impl;
};

// One request in flight. Destroying the handle cancels the request (its
// callback will not run); detach() lets it finish with its callback.
class WebRequestHandle {
public:
    WebRequestHandle() = default;
    WebRequestHandle(WebRequestHandle&& o) noexcept;
    WebRequestHandle& operator=(WebRequestHandle&& o) noexcept;
    WebRequestHandle(const WebRequestHandle&) = delete;
    WebRequestHandle& operator=(const WebRequestHandle&) = delete;
    ~WebRequestHandle() { cancel(); }

    // Sent, its callback not yet run, not cancelled.
    bool pending() const;
    void cancel();
    void detach();

private:
    friend class WebClient;
    WebRequestHandle(std::weak_ptr<WebClient::Impl> client, std::uint64_t id)
        : _client(std::move(client)), _id(id) {}
    std::weak_ptr<WebClient::Impl> _client;
    std::uint64_t _id = 0;
};

// Awaitable request: sent when constructed, resumes the task once the answer
// has been delivered on the main thread, and gives the task the response.
// Destroyed before that (the task was stopped), it cancels the request.
class WebFetch final : public TaskWait {
public:
    WebFetch(WebClient& client, WebRequest request);
    bool await_ready() const noexcept { return _slot->done; }
    void await_suspend(Task::Handle h) noexcept { h.promise().waitOn(this); }
    WebResponse await_resume() { return std::move(_slot->response); }
    bool ready() override { return _slot->done; }

private:
    struct Slot {
        bool done = false;
        WebResponse response;
    };
    std::shared_ptr<Slot> _slot;
    WebRequestHandle _handle;
};

// co_await engine::fetch(request) on the shared client.
WebFetch fetch(WebRequest request);

// Reads a packaged file at once on the calling thread, for a job on a worker
// that goes on with the text without waiting for a frame's delivery. `url` as
// send() takes it for files (a path in the packaged folder, or a file:// URL
// inside it); the answer is the one send() would give for a GET of it. Any
// other URL is refused with a network error.
WebResponse readPackagedFile(const std::string& url);

} // namespace engine
