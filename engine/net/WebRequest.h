#pragma once
// What a web request asks for and what comes back. The same request type reads
// packaged files: a URL without a scheme is a path relative to
// engine::Storage::assetsDir(), and file:// URLs name files directly, so a
// caller that loads "Campaign.playlist.json" does not care where it lives.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

using WebHeaders = std::vector<std::pair<std::string, std::string>>;

struct WebRequest {
    // http:// or https:// (TLS verified against the system's CAs), file://
    // (percent-encoded, as fileUrl() makes them), or a path relative to the
    // packaged content folder (taken literally).
    std::string url;
    // Any method name ("GET", "PUT", "POST", "DELETE", "PATCH", "HEAD", ...).
    std::string method = "GET";
    // Sent as is. PUT, POST and PATCH always send a body (Content-Length 0
    // when empty); other methods only when it is not empty.
    std::string body;
    // The Content-Type header; empty: none is sent.
    std::string contentType;
    // Extra headers, in order. A header with an empty value is sent empty.
    WebHeaders headers;
    // Limit for the whole request, in real seconds; 0: none. Not used for files.
    double timeoutSeconds = 0;

    static WebRequest get(std::string url);
    static WebRequest put(std::string url, std::string body, std::string contentType);
    static WebRequest post(std::string url, std::string body, std::string contentType);
};

struct WebResponse {
    std::string url;      // as requested
    std::string method;   // as requested
    // The HTTP status of the final answer (after redirects); 0 when there was
    // none (network error, file read).
    long status = 0;
    std::string body;
    // Headers of the final answer, in order, names as the server sent them.
    WebHeaders headers;
    // Empty on success. For an HTTP error status, the status line
    // ("HTTP/1.1 404 Not Found"); otherwise what went wrong.
    std::string error;
    // No complete answer: connection, DNS, TLS, time-out, unreadable file,
    // unsupported URL or a malformed request.
    bool networkError = false;
    // The server answered with a status of 400 or more.
    bool httpError = false;
    bool timedOut = false;

    bool ok() const { return !networkError && !httpError; }
    // The first header of that name (case-insensitive); nullptr when absent.
    const std::string* header(std::string_view name) const;
};

// "file://" URL of a local path (made absolute, bytes outside the unreserved
// set percent-encoded).
std::string fileUrl(const std::filesystem::path& path);

} // namespace engine
