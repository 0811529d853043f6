/*
 * Makes one loopback connection per call, writes the request, reads until the server closes and
 * only then parses what came. The end of the stream marks the end of the answer, so requests ask
 * the server to close. Connection failures and unusable answers come back as status 0 or an empty
 * string; failing to create a socket throws.
 */
#include "tests/support/HttpClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace engine::testing {

namespace {

// A read that sees nothing for this long fails the request.
constexpr int kReceiveTimeoutSeconds = 60;

// Owns one descriptor for the length of an exchange. A refused connection does not throw: it is
// kept in _connected, which callers check before sending.
class Socket {
public:
    explicit Socket(uint16_t port) {
        _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (_fd < 0) throw std::runtime_error("socket: " + std::string(std::strerror(errno)));
        // The limit applies to each receive call, not to the whole answer, so a slow server that
        // keeps sending does not run into it.
        timeval tv{kReceiveTimeoutSeconds, 0};
        ::setsockopt(_fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        _connected = ::connect(_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~Socket() {
        if (_fd >= 0) ::close(_fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    bool connected() const { return _connected; }

    bool sendAll(const std::string& bytes) {
        size_t sent = 0;
        while (sent < bytes.size()) {
            // send() may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed
            // peer into an error return; without it SIGPIPE would end the test process.
            const ssize_t n = ::send(_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    std::string receiveAll() {
        std::string out;
        char buf[16384];
        for (;;) {
            const ssize_t n = ::recv(_fd, buf, sizeof buf, 0);
            if (n < 0 && errno == EINTR) continue;
            // A close, a timeout and a reset all end the loop, and the bytes received so far are
            // kept. parseReply() then decides whether they make a full answer.
            if (n <= 0) break;
            out.append(buf, static_cast<size_t>(n));
        }
        return out;
    }

private:
    int _fd = -1;
    bool _connected = false;
};

// The status stays 0 unless the text starts as HTTP/1.x and has the blank line that ends the
// headers.
HttpReply parseReply(const std::string& raw) {
    HttpReply r;
    const size_t headEnd = raw.find("\r\n\r\n");
    if (raw.rfind("HTTP/1.", 0) != 0 || headEnd == std::string::npos) return r;
    // "HTTP/1.1 " is 9 characters long, so "HTTP/1.1 404 Not Found" is read from "404" and atoi
    // stops at the next space.
    r.status = std::atoi(raw.c_str() + 9);
    // Skips the status line. With no headers this lands past headEnd and the loop does not run.
    size_t lineStart = raw.find("\r\n") + 2;
    while (lineStart < headEnd) {
        const size_t lineEnd = raw.find("\r\n", lineStart);
        const std::string line = raw.substr(lineStart, lineEnd - lineStart);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            size_t v = colon + 1;
            while (v < line.size() && line[v] == ' ') ++v;
            // A header sent twice keeps its last value.
            r.headers[name] = line.substr(v);
        }
        lineStart = lineEnd + 2;
    }
    r.body = raw.substr(headEnd + 4);
    if (auto it = r.headers.find("content-length"); it != r.headers.end()) {
        // With a Content-Length of 10, a 7-byte body counts as cut off, while a 12-byte one is
        // trimmed to 10. Without the header, everything up to the close is the body.
        const size_t length = std::stoul(it->second);
        if (r.body.size() < length) {
            r.status = 0;  // cut off
        } else {
            r.body.resize(length);
        }
    }
    return r;
}

} // namespace

HttpReply httpRequest(uint16_t port, const std::string& method, const std::string& target, const std::string& body,
                      const std::map<std::string, std::string>& headers) {
    Socket s(port);
    if (!s.connected()) return {};
    // Without "Connection: close" a server could keep the connection open, and receiveAll() would
    // wait for the receive timeout.
    std::string req = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                      "\r\nConnection: close\r\n";
    bool typed = false;
    for (const auto& [name, value] : headers) {
        req += name + ": " + value + "\r\n";
        if (strcasecmp(name.c_str(), "content-type") == 0) typed = true;
    }
    // PUT and POST state a length even for an empty body, giving "Content-Length: 0". JSON is the
    // default type unless the caller named one, in any letter case.
    if (!body.empty() || method == "PUT" || method == "POST") {
        if (!typed) req += "Content-Type: application/json\r\n";
        req += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    }
    req += "\r\n";
    req += body;
    // A server that refuses early (413) may close before the whole body is
    // sent: its answer is still read.
    s.sendAll(req);
    return parseReply(s.receiveAll());
}

// If the bytes don't lead the server to close, this returns only after the receive timeout, with
// whatever had arrived.
std::string rawExchange(uint16_t port, const std::string& bytes) {
    Socket s(port);
    if (!s.connected()) return {};
    s.sendAll(bytes);
    return s.receiveAll();
}

// The temporary socket closes again before the function returns, so the server sees a connection
// that sends nothing.
bool portAccepts(uint16_t port) { return Socket(port).connected(); }

} // namespace engine::testing
