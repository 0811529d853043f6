/*
 * Runs HTTP transfers and packaged-file reads on one worker thread and delivers the results
 * through callbacks from a frame service. send() registers the callback under a fresh id and
 * queues a job; run() carries it out and appends the response to a finished list; pump() swaps
 * that list out and calls the callbacks. The callback map has no lock, so send(), cancel() and
 * pump() must stay on one thread, while the start, cancel and finished lists cross threads under
 * the mutex. Handles refer to the client weakly and may outlive it.
 */
#include "engine/net/WebClient.h"

#include "engine/storage/Storage.h"
#include "engine/time/FrameServices.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>

namespace engine {

namespace {

// What the worker is asked to do with one request.
struct Job {
    std::uint64_t id;
    WebRequest request;
    std::filesystem::path file;  // set for file reads
    std::string caFile;          // https: the CA bundle, empty for the system's
};

// An http(s) transfer on the worker.
struct Transfer {
    std::uint64_t id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;   // the request body, alive while curl sends it
    std::string statusLine;
    WebResponse response;
    // curl writes here while the transfer runs, so a Transfer must keep its address; the
    // unique_ptr in `active` sees to that.
    char errbuf[CURL_ERROR_SIZE] = {};

    ~Transfer() {
        // The easy handle goes first because it still refers to the header list. It must already
        // be out of the multi handle by now.
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
};

bool isTokenChar(unsigned char c) {
    return std::isalnum(c) || std::strchr("!#$%&'*+-.^_`|~", c) != nullptr;
}

bool isToken(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return isTokenChar(static_cast<unsigned char>(c)); });
}

bool isHeaderValue(std::string_view s) {
    // The explicit length 3 keeps the NUL in the search set, where a plain literal would end at
    // it. A CR or LF let through could begin a new header line.
    return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Returns -1 for a character that is not a hex digit, which filePathOf() takes as a malformed
// escape.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The local path of a file:// URL; false when it names another host or is malformed.
bool filePathOf(std::string_view url, std::filesystem::path& out) {
    std::string_view rest = url.substr(7);  // after "file://"
    size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return false;
    std::string host = lower(rest.substr(0, slash));
    if (!host.empty() && host != "localhost") return false;
    std::string_view enc = rest.substr(slash);
    std::string path;
    for (size_t i = 0; i < enc.size(); ++i) {
        if (enc[i] == '%') {
            // An escape needs two more characters: for a URL ending in "%4", i + 2 equals the size
            // and the URL is refused.
            if (i + 2 >= enc.size()) return false;
            int hi = hexValue(enc[i + 1]), lo = hexValue(enc[i + 2]);
            if (hi < 0 || lo < 0) return false;
            char c = static_cast<char>(hi * 16 + lo);
            if (c == '\0') return false;
            path += c;
            i += 2;
        } else {
            path += enc[i];
        }
    }
    out = path;
    return true;
}

// Whether `path`, taken as written (".." steps resolved, links not), lies in
// the packaged content folder.
bool insideAssets(const std::filesystem::path& path) {
    std::string root = Storage::assetsDir().lexically_normal().string();
    // The trailing slash ends the prefix test at a folder boundary: with root "/a/assets/",
    // "/a/assets2/x" does not match. The size test excludes the folder itself.
    if (root.empty() || root.back() != '/') root.push_back('/');
    const std::string p = path.lexically_normal().string();
    return p.size() > root.size() && p.compare(0, root.size(), root) == 0;
}

void readFile(const std::filesystem::path& path, WebResponse& r) {
    std::error_code ec;
    // On Linux a folder can be opened for reading and fails only at the read, so it is turned away
    // first.
    if (std::filesystem::is_directory(path, ec)) {
        r.networkError = true;
        r.error = "Cannot read " + path.string() + ": is a folder";
        return;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        int err = errno;
        r.networkError = true;
        r.error = "Cannot read " + path.string() + ": " + std::strerror(err ? err : ENOENT);
        return;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) {
        r.networkError = true;
        r.error = "Cannot read " + path.string();
        return;
    }
    r.body = std::move(ss).str();
}

// For a URL without a scheme (a path in the packaged folder) or a file:// URL:
// the file it names in `path`, and "" when it may be read; otherwise why not.
std::string packagedPath(const std::string& url, std::filesystem::path& path) {
    if (url.find("://") == std::string::npos) {
        if (url.empty()) return "Empty URL";
        // An absolute path on the right of "/" replaces the assets folder, so this join alone does
        // not confine the result; insideAssets() below decides.
        path = Storage::assetsDir() / url;
    } else if (!filePathOf(url, path) || path.empty()) {
        return "Unsupported file URL: " + url;
    }
    // Packaged reads stay in the packaged folder, whatever the path says.
    if (!insideAssets(path)) return "Not a packaged file: " + url;
    return {};
}

// curl may deliver one body in many chunks, none of them NUL-terminated. Returning anything but
// the byte count makes curl abort the transfer.
size_t onBody(char* data, size_t size, size_t n, void* user) {
    static_cast<Transfer*>(user)->response.body.append(data, size * n);
    return size * n;
}

size_t onHeader(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string_view line(data, size * n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    if (line.rfind("HTTP/", 0) == 0) {
        // A new answer (after a redirect or an interim 1xx): start over.
        t->statusLine = std::string(line);
        t->response.headers.clear();
    } else if (size_t colon = line.find(':'); colon != std::string_view::npos) {
        // Repeated names stay separate entries in arrival order. "ETag:  x " is stored as "ETag"
        // and "x"; a line without a colon, such as the blank one ending the headers, is ignored.
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        t->response.headers.emplace_back(std::string(line.substr(0, colon)), std::string(value));
    }
    return size * n;
}

void ensureCurlGlobal() {
    // The static initialiser runs once however many clients are built.
    static const bool ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!ok) std::cerr << "[web] curl_global_init failed\n";
}

} // namespace

struct WebClient::Impl {
    // Main thread only.
    std::unordered_map<std::uint64_t, Callback> callbacks;
    // Starts at 1 because a handle takes id 0 to mean that it is empty.
    std::uint64_t nextId = 1;
    int serviceId = 0;
    // send() copies this into each job, so the worker does not read the field and a change affects
    // later requests only.
    std::string caFile;

    // Shared with the worker, under m.
    std::mutex m;
    std::vector<Job> toStart;
    std::vector<std::uint64_t> toCancel;
    // Filled by the worker and, for requests refused in send(), by the main thread; emptied by
    // pump().
    std::vector<std::pair<std::uint64_t, WebResponse>> finished;
    bool stopping = false;

    // The worker drives it; while the worker runs, other threads may only call curl_multi_wakeup()
    // on it.
    CURLM* multi = nullptr;
    std::thread worker;

    // Worker only.
    std::unordered_map<std::uint64_t, std::unique_ptr<Transfer>> active;

    // Takes m itself, so calling it with the lock held would deadlock.
    void finish(std::uint64_t id, WebResponse r) {
        std::lock_guard lk(m);
        finished.emplace_back(id, std::move(r));
    }

    void run();
    void startHttp(Job& job);
    void complete(Transfer& t, CURLcode result);
};

// Configures an easy handle from the request and adds it to the multi handle, after which `active`
// owns the Transfer. A failure on the way goes through finish(), so the callback still hears of
// it.
void WebClient::Impl::startHttp(Job& job) {
    auto t = std::make_unique<Transfer>();
    t->id = job.id;
    t->response.url = job.request.url;
    t->response.method = job.request.method;
    t->body = std::move(job.request.body);
    t->easy = curl_easy_init();
    if (!t->easy) {
        t->response.networkError = true;
        t->response.error = "Cannot create a transfer";
        finish(t->id, std::move(t->response));
        return;
    }
    CURL* e = t->easy;
    const WebRequest& rq = job.request;
    curl_easy_setopt(e, CURLOPT_URL, rq.url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect may never leave TLS: an https request follows https only.
    const bool secure = lower(std::string_view(rq.url).substr(0, 8)) == "https://";
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 10L);
    // Keeps curl from using signals for timeouts, since signals act on the whole process and this
    // runs beside other threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(e, CURLOPT_USERAGENT, "Tesra/0.1");
    curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errbuf);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, t.get());
    // Lets run() get from a finished easy handle back to its Transfer.
    curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
    if (!job.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, job.caFile.c_str());
    if (rq.timeoutSeconds > 0) {
        // Rounds to the nearest millisecond but not below 1, because curl takes 0 as no limit: 2.5
        // s gives 2500, 0.0001 s gives 1.
        long ms = std::max(1L, static_cast<long>(rq.timeoutSeconds * 1000.0 + 0.5));
        curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, ms);
    }

    const std::string& method = rq.method;
    // These methods send a body even when it is empty, so a bare POST goes out with length 0;
    // others carry one only when there are bytes to send.
    const bool alwaysBody = method == "PUT" || method == "POST" || method == "PATCH";
    const bool sendBody = alwaysBody || !t->body.empty();
    if (method == "HEAD") {
        curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (sendBody) {
        // The explicit size lets the body contain NUL bytes. POSTFIELDS keeps only the pointer, so
        // t->body must not change until the transfer ends.
        curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
        curl_easy_setopt(e, CURLOPT_POSTFIELDS, t->body.data());
        // POSTFIELDS switches curl to POST, so any other method, including a GET with a body, has
        // its name put back.
        if (method != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    } else if (method != "GET") {
        curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, method.c_str());
    }

    // Never the 100-continue handshake; no Content-Type unless asked for (curl
    // would make a body a form otherwise).
    t->headers = curl_slist_append(t->headers, "Expect:");
    if (!rq.contentType.empty())
        t->headers = curl_slist_append(t->headers, ("Content-Type: " + rq.contentType).c_str());
    else if (sendBody)
        t->headers = curl_slist_append(t->headers, "Content-Type:");
    for (const auto& [name, value] : rq.headers) {
        // curl reads "Name:" as an order to leave that header out and "Name;" as one to send it
        // without a value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        t->headers = curl_slist_append(t->headers, line.c_str());
    }
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);

    if (CURLMcode mc = curl_multi_add_handle(multi, e); mc != CURLM_OK) {
        t->response.networkError = true;
        t->response.error = curl_multi_strerror(mc);
        finish(t->id, std::move(t->response));
        return;
    }
    active.emplace(t->id, std::move(t));
}

// Sorts the outcome into the response's flags. A curl failure is a network error even if a status
// had arrived; a status of 400 or more is an HTTP error that keeps its headers and body.
void WebClient::Impl::complete(Transfer& t, CURLcode result) {
    WebResponse& r = t.response;
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    r.status = status;
    if (result != CURLE_OK) {
        r.networkError = true;
        r.timedOut = result == CURLE_OPERATION_TIMEDOUT;
        // errbuf stays empty when curl has no detailed message, hence the general text as a
        // fallback.
        r.error = t.errbuf[0] ? t.errbuf : curl_easy_strerror(result);
    } else if (status >= 400) {
        r.httpError = true;
        r.error = t.statusLine.empty() ? "HTTP " + std::to_string(status) : t.statusLine;
    }
}

// Each pass takes the queued work under the lock, acts on it unlocked, lets curl progress,
// collects finished transfers and sleeps. File reads run inline, so a long one holds up the
// transfers.
void WebClient::Impl::run() {
    for (;;) {
        std::vector<Job> starts;
        std::vector<std::uint64_t> cancels;
        {
            std::lock_guard lk(m);
            if (stopping) break;
            starts.swap(toStart);
            cancels.swap(toCancel);
        }
        for (Job& j : starts) {
            if (!j.file.empty()) {
                WebResponse r;
                r.url = j.request.url;
                r.method = j.request.method;
                readFile(j.file, r);
                finish(j.id, std::move(r));
            } else {
                startHttp(j);
            }
        }
        // Cancels come after starts so that a request sent and cancelled between two passes is
        // found in `active`. An id not found there has already ended, and pump() drops its
        // response for want of a callback.
        for (std::uint64_t id : cancels) {
            auto it = active.find(id);
            if (it == active.end()) continue;
            curl_multi_remove_handle(multi, it->second->easy);
            active.erase(it);
        }

        int running = 0;
        curl_multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            // Copied out now because removing the handle invalidates msg.
            CURLcode result = msg->data.result;
            curl_multi_remove_handle(multi, msg->easy_handle);
            if (!t) continue;
            complete(*t, result);
            // Copied because erase() destroys the Transfer that holds the id.
            std::uint64_t id = t->id;
            finish(id, std::move(t->response));
            active.erase(id);
        }
        // Sleeps until a socket or curl timer needs attention, a wakeup arrives or a second
        // passes. A wakeup sent before the poll begins still ends it, so work queued since the
        // swap above is not held up.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    for (auto& [id, t] : active) curl_multi_remove_handle(multi, t->easy);
    active.clear();
}

WebClient::WebClient() : _impl(std::make_shared<Impl>()) {
    ensureCurlGlobal();
    _impl->multi = curl_multi_init();
    // The raw pointer does not keep Impl alive; the destructor joins the thread while _impl still
    // holds it. The multi handle must exist before this line.
    _impl->worker = std::thread([impl = _impl.get()] { impl->run(); });
    // The destructor removes the service before the client goes away.
    _impl->serviceId = FrameServices::add("web requests", [this] { pump(); });
}

// Ends pump() calls first, then flags and wakes the worker. The multi handle is freed only after
// the join because the worker uses it until then. Callbacks still waiting are destroyed without
// being called.
WebClient::~WebClient() {
    FrameServices::remove(_impl->serviceId);
    {
        std::lock_guard lk(_impl->m);
        _impl->stopping = true;
    }
    curl_multi_wakeup(_impl->multi);
    if (_impl->worker.joinable()) _impl->worker.join();
    curl_multi_cleanup(_impl->multi);
    // cancel() tests this pointer before waking the worker.
    _impl->multi = nullptr;
    _impl->callbacks.clear();
}

// Reads on the calling thread, without the worker or a callback, under the same path rules as
// send(). Failures come back in networkError and error.
WebResponse readPackagedFile(const std::string& url) {
    WebResponse r;
    r.url = url;
    r.method = "GET";
    std::filesystem::path path;
    const size_t sep = url.find("://");
    if (sep != std::string::npos && lower(std::string_view(url).substr(0, sep)) != "file") {
        r.networkError = true;
        r.error = "Not a file URL: " + url;
    } else if (std::string why = packagedPath(url, path); !why.empty()) {
        r.networkError = true;
        r.error = std::move(why);
    } else {
        readFile(path, r);
    }
    return r;
}

WebClient& WebClient::shared() {
    static WebClient client;
    return client;
}

// Does not call back from inside this call: even a refused request goes through the finished list,
// so its callback runs in a later pump().
WebRequestHandle WebClient::send(WebRequest request, Callback callback) {
    Impl& impl = *_impl;
    const std::uint64_t id = impl.nextId++;
    // Registered before anything can finish, since pump() discards a response whose id has no
    // callback.
    impl.callbacks.emplace(id, std::move(callback));

    auto fail = [&](std::string why) {
        WebResponse r;
        r.url = request.url;
        r.method = request.method;
        r.networkError = true;
        r.error = std::move(why);
        impl.finish(id, std::move(r));
    };

    Job job{id, std::move(request), {}, impl.caFile};
    const WebRequest& rq = job.request;
    bool valid = isToken(rq.method) && isHeaderValue(rq.contentType) && isHeaderValue(rq.url);
    for (const auto& [k, v] : rq.headers) valid = valid && isToken(k) && isHeaderValue(v);
    if (!valid) {
        fail("Invalid request: bad method, header or URL characters");
        return WebRequestHandle(_impl, id);
    }

    const std::string& url = rq.url;
    size_t sep = url.find("://");
    std::string scheme = sep == std::string::npos ? "" : lower(std::string_view(url).substr(0, sep));
    if (sep == std::string::npos || scheme == "file") {
        if (std::string why = packagedPath(url, job.file); !why.empty()) {
            fail(std::move(why));
            return WebRequestHandle(_impl, id);
        }
    } else if (scheme != "http" && scheme != "https") {
        fail("Unsupported URL scheme: " + url);
        return WebRequestHandle(_impl, id);
    }

    {
        std::lock_guard lk(impl.m);
        impl.toStart.push_back(std::move(job));
    }
    // The worker may be asleep in its poll; this makes it take the job at once.
    curl_multi_wakeup(impl.multi);
    return WebRequestHandle(_impl, id);
}

// Swaps the list out so that callbacks run unlocked and may call send() or cancel(), which take
// the same mutex. Responses that finish meanwhile wait for the next call.
void WebClient::pump() {
    Impl& impl = *_impl;
    std::vector<std::pair<std::uint64_t, WebResponse>> ready;
    {
        std::lock_guard lk(impl.m);
        if (impl.finished.empty()) return;
        ready.swap(impl.finished);
    }
    for (auto& [id, response] : ready) {
        auto it = impl.callbacks.find(id);
        if (it == impl.callbacks.end()) continue;  // cancelled
        // Moved out and erased before the call, so the request no longer counts as pending inside
        // its own callback, and a callback that sends more requests may rehash the map.
        Callback cb = std::move(it->second);
        impl.callbacks.erase(it);
        if (!cb) continue;
        // One callback's exception is logged and the rest of the batch is still delivered.
        try {
            cb(response);
        } catch (const std::exception& e) {
            std::cerr << "[web] callback for " << response.method << " " << response.url
                      << " threw: " << e.what() << std::endl;
        } catch (...) {
            std::cerr << "[web] callback for " << response.method << " " << response.url
                      << " threw" << std::endl;
        }
    }
}

// Includes requests whose response has arrived but has not been pumped yet.
std::size_t WebClient::pending() const { return _impl->callbacks.size(); }

void WebClient::setCaFile(std::string pemPath) {
    _impl->caFile = std::move(pemPath);
}

// ---- WebRequestHandle ---------------------------------------------------------

WebRequestHandle::WebRequestHandle(WebRequestHandle&& o) noexcept
    : _client(std::move(o._client)), _id(std::exchange(o._id, 0)) {}

// Assigning over a handle cancels the request it held.
WebRequestHandle& WebRequestHandle::operator=(WebRequestHandle&& o) noexcept {
    if (this != &o) {
        cancel();
        _client = std::move(o._client);
        _id = std::exchange(o._id, 0);
    }
    return *this;
}

bool WebRequestHandle::pending() const {
    auto impl = _client.lock();
    return impl && _id && impl->callbacks.count(_id) > 0;
}

void WebRequestHandle::cancel() {
    if (!_id) return;
    if (auto impl = _client.lock()) {
        // Erasing the callback is what stops it from running; telling the worker only saves the
        // rest of the transfer. If it is already gone, the worker is not woken.
        if (impl->callbacks.erase(_id) > 0) {
            {
                std::lock_guard lk(impl->m);
                impl->toCancel.push_back(_id);
            }
            if (impl->multi) curl_multi_wakeup(impl->multi);
        }
    }
    _id = 0;
    _client.reset();
}

// Lets go without cancelling: the callback stays registered and still runs.
void WebRequestHandle::detach() {
    _id = 0;
    _client.reset();
}

// ---- WebFetch -------------------------------------------------------------------

WebFetch::WebFetch(WebClient& client, WebRequest request) : _slot(std::make_shared<Slot>()) {
    // The callback shares ownership of the slot, so it can still write there after the WebFetch
    // itself has been moved or destroyed.
    _handle = client.send(std::move(request), [slot = _slot](WebResponse& r) {
        slot->response = std::move(r);
        slot->done = true;
    });
}

WebFetch fetch(WebRequest request) { return WebFetch(WebClient::shared(), std::move(request)); }

} // namespace engine
