#pragma once
// Posts telemetry records to the log endpoint as one JSON array per request
// ("application/json", no 100-continue, 12-second time-out) through the
// engine's web requests. The answer arrives on the main thread on a later
// frame and goes to HandleSuccess or HandleError; a failure is anything but
// a complete answer with a status below 400.
//
// Main thread only.

#include <string>
#include <string_view>

#include "engine/net/WebClient.h"

namespace Pellix::LogStream {

class MessageSender {
public:
    static constexpr double REQUEST_TIMEOUT_SECONDS = 12.0;

    MessageSender() = default;
    virtual ~MessageSender() = default;
    MessageSender(const MessageSender&) = delete;
    MessageSender& operator=(const MessageSender&) = delete;

    void SetURL(std::string endpoint) { url = std::move(endpoint); }
    const std::string& URL() const { return url; }

    // Posts `jsonBody` (a JSON text) to the endpoint. Without an endpoint it
    // fails with "You must call SetURL to set the HTTPWriter's endpoint".
    void SendPayload(std::string jsonBody);
    // An upload is on its way and its answer has not been handled.
    bool IsSending() const { return _request.pending(); }

    // The web client the requests go through (tests and benchmarks);
    // nullptr: the game's shared one. The time-out in real seconds.
    void SetWebClient(engine::WebClient* client) { _client = client; }
    void SetRequestTimeout(double seconds) { _timeoutSeconds = seconds; }

protected:
    virtual void HandleError(const engine::WebResponse&) {}
    virtual void HandleSuccess(const engine::WebResponse&) {}

    std::string url;

private:
    engine::WebClient* _client = nullptr;
    double _timeoutSeconds = REQUEST_TIMEOUT_SECONDS;
    engine::WebRequestHandle _request;
};

} // namespace Pellix::LogStream
