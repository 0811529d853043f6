#pragma once
// Pellix::ServerUtils — the game's plain HTTP requests to the game server.
//
// Each request is a stepwise task: it sends the value as JSON with a
// 12-second limit, waits for the answer without holding up the frame, then
// calls the callback exactly once with the completed request, whatever
// happened. A network error, a time-out and an HTTP error status all come back
// as a failed request (WebResponse::ok() is false; networkError / httpError
// tell them apart) after a warning line; each caller checks the flags itself.
//
//   app.StartTask(ServerUtils::PUT(base + "/account/get", doc,
//                                  [](engine::WebResponse& r) { if (r.ok()) ... }));
//
// There is no retry, no queue and no shared state: a caller that retries runs
// a new task.

#include <functional>
#include <string>
#include <string_view>

#include "core/Value.h"
#include "engine/net/WebRequest.h"
#include "engine/tasks/Task.h"

namespace engine {
class WebClient;
}

namespace Pellix {

class ServerUtils {
public:
    using CompletionCallback = std::function<void(engine::WebResponse&)>;

    // The limit for each request, in real seconds.
    static constexpr double TIMEOUT_SECONDS = 12.0;

    // `headers` go with the request as they stand (a session's
    // "Authorization", ...).
    static engine::Task GET(std::string url, CompletionCallback completionCallback, engine::WebHeaders headers = {});
    static engine::Task POST(std::string url, Value data, CompletionCallback completionCallback,
                             engine::WebHeaders headers = {});
    static engine::Task PUT(std::string url, Value data, CompletionCallback completionCallback,
                            engine::WebHeaders headers = {});

    // "{}" for null, otherwise the value's JSON text.
    static std::string SerializeData(const Value& obj, bool prettyPrint);
    // A document, a list of strings, or null (Convert::jsonDecode).
    static Value DeserializeData(std::string_view data);
    // True for an object or array text (white space around it allowed) that
    // parses; a syntax error is written to the console and gives false.
    static bool IsValidJson(std::string_view strInput);

    // The web client the requests go through (default: the shared one).
    // Tests may route them through a client of their own; nullptr restores it.
    static void setClient(engine::WebClient* client);

private:
    static engine::Task send(engine::WebRequest request, const char* what, CompletionCallback completionCallback);
};

} // namespace Pellix
