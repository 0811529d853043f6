/*
 * Turns a JSON text into a POST to the configured endpoint and passes the eventual answer to one
 * of two virtual handlers.
 */
#include "telemetry/MessageSender.h"

#include <stdexcept>

#include "core/Log.h"

namespace Pellix::LogStream {

void MessageSender::SendPayload(std::string jsonBody)
{
    if (url.empty())
        throw std::logic_error("You must call SetURL to set the HTTPWriter's endpoint");
    engine::WebRequest request = engine::WebRequest::post(url, std::move(jsonBody), "application/json");
    request.timeoutSeconds = _timeoutSeconds;
    engine::WebClient& client = _client ? *_client : engine::WebClient::shared();
    // The kept handle is what IsSending() asks; the callback captures this, so the sender must
    // still exist when it runs.
    _request = client.send(std::move(request), [this](engine::WebResponse& r) {
        if (!r.ok()) {
            Log::Warning("POST error (url=" + r.url + "): " + r.error);
            Log::Warning("MessageSender: Failed to send LogStream messages.");
            HandleError(r);
        } else {
            HandleSuccess(r);
        }
    });
}

} // namespace Pellix::LogStream
