/*
 * Builds JSON requests and runs them through one coroutine, send(), which applies the time limit,
 * logs a failure and hands the response to the callback. GET(), POST() and PUT() only assemble the
 * request and return that task. The JSON helpers below them are independent of the network part.
 */
#include "net/ServerUtils.h"

#include <atomic>
#include <exception>
#include <typeinfo>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/Convert.h"
#include "core/Log.h"
#include "engine/net/WebClient.h"

namespace Pellix {

namespace {
// Null selects the shared client. The pointer is not owned, so a client set here must outlive the
// requests that use it.
std::atomic<engine::WebClient*> g_client{nullptr};

engine::WebClient& client() {
    engine::WebClient* c = g_client.load();
    return c ? *c : engine::WebClient::shared();
}

constexpr std::string_view kJson = "application/json";
} // namespace

void ServerUtils::setClient(engine::WebClient* c) { g_client.store(c); }

// The request and the callback are taken by value so that they live in the coroutine across the
// wait. `what` is kept as a bare pointer and must outlive the task; the callers pass literals. The
// response belongs to the coroutine too, so a callback must not keep the reference.
engine::Task ServerUtils::send(engine::WebRequest request, const char* what, CompletionCallback completionCallback) {
    request.timeoutSeconds = TIMEOUT_SECONDS;
    engine::WebResponse response = co_await engine::WebFetch(client(), std::move(request));
    if (!response.ok())
        Log::Warning(std::string(what) + " error (url=" + response.url + "): " + response.error);
    if (completionCallback) completionCallback(response);
}

namespace {
// Replaces the request's whole header list; nothing is merged.
engine::WebRequest withHeaders(engine::WebRequest r, engine::WebHeaders headers) {
    r.headers = std::move(headers);
    return r;
}
} // namespace

engine::Task ServerUtils::GET(std::string url, CompletionCallback completionCallback, engine::WebHeaders headers) {
    return send(withHeaders(engine::WebRequest::get(std::move(url)), std::move(headers)), "GET",
                std::move(completionCallback));
}

engine::Task ServerUtils::POST(std::string url, Value data, CompletionCallback completionCallback,
                               engine::WebHeaders headers) {
    // The body is serialized during this call, before the task exists, and a null value is sent as
    // "{}".
    return send(withHeaders(engine::WebRequest::post(std::move(url), SerializeData(data, false), std::string(kJson)),
                            std::move(headers)),
                "POST", std::move(completionCallback));
}

engine::Task ServerUtils::PUT(std::string url, Value data, CompletionCallback completionCallback,
                              engine::WebHeaders headers) {
    return send(withHeaders(engine::WebRequest::put(std::move(url), SerializeData(data, false), std::string(kJson)),
                            std::move(headers)),
                "PUT", std::move(completionCallback));
}

std::string ServerUtils::SerializeData(const Value& obj, bool prettyPrint) {
    if (obj.isNull()) return "{}";
    return Convert::jsonEncode(obj, prettyPrint);
}

Value ServerUtils::DeserializeData(std::string_view data) { return Convert::jsonDecode(data); }

bool ServerUtils::IsValidJson(std::string_view strInput) {
    // Form feed and vertical tab are not JSON white space, so the parser would reject them around
    // the text; trimming removes them first.
    constexpr std::string_view kSpace = " \t\r\n\f\v";
    const auto first = strInput.find_first_not_of(kSpace);
    if (first == std::string_view::npos) return false;
    const auto last = strInput.find_last_not_of(kSpace);
    const std::string_view text = strInput.substr(first, last - first + 1);
    // A cheap test of the outer brackets: "[1}" or a bare 5 gives false here without a warning,
    // while "{a}" passes and fails in the parser, which logs it.
    const bool object = text.front() == '{' && text.back() == '}';
    const bool array = text.front() == '[' && text.back() == ']';
    if (!object && !array) return false;
    try {
        nlohmann::json parsed = nlohmann::json::parse(text);
        (void)parsed;
        return true;
    } catch (const nlohmann::json::parse_error& e) {
        Log::Warning(e.what());
    } catch (const std::exception& e) {
        Log::Warning(std::string("IsValidJson: ") + typeid(e).name() + ": " + e.what());
    }
    return false;
}

} // namespace Pellix
