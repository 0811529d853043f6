/*
 * Answers HTTP requests on a loopback port as a rule supplied by the test dictates. One thread
 * accepts connections and starts a further thread for each, which reads a single request, asks the
 * rule, waits out any delay, records the request and replies. Both loops poll with short timeouts
 * so that setting _stop ends them soon. The rule runs on the connection threads, so it may be
 * called by several at once.
 */
#include "tests/support/ScriptedHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <stdexcept>

namespace engine::testing {

ScriptedHttpServer::ScriptedHttpServer(Rule rule) : _rule(std::move(rule))
{
    _listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // The port is left at zero, so the system picks a free one; getsockname() below finds out
    // which.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(_listen, 64) != 0)
        throw std::runtime_error("scripted server: cannot listen");
    socklen_t len = sizeof a;
    ::getsockname(_listen, reinterpret_cast<sockaddr*>(&a), &len);
    _port = ntohs(a.sin_port);
    // Started last, once the socket is listening and _port is known, so a client can connect as
    // soon as the constructor returns.
    _acceptor = std::thread([this] { acceptLoop(); });
}

ScriptedHttpServer::~ScriptedHttpServer()
{
    _stop = true;
    // The acceptor is joined first because it is what adds to _threads; after that the list can be
    // walked without a lock.
    _acceptor.join();
    for (std::thread& t : _threads)
        t.join();
    ::close(_listen);
}

std::string ScriptedHttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(_port) + path;
}

std::vector<ScriptedHttpServer::Seen> ScriptedHttpServer::requests() const
{
    // Connection threads append under the same lock, and the caller gets a copy that later
    // requests don't change.
    std::lock_guard lk(_m);
    return _seen;
}

void ScriptedHttpServer::acceptLoop()
{
    while (!_stop) {
        pollfd p{_listen, POLLIN, 0};
        // Waits at most 20 ms at a time, so the loop gets back to checking _stop when nobody
        // connects.
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const int fd = ::accept4(_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0)
            _threads.emplace_back([this, fd] { serve(fd); });
    }
}

void ScriptedHttpServer::serve(int fd)
{
    std::string in;
    char buf[16384];
    std::size_t headerEnd = std::string::npos, need = 0;
    while (!_stop) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        in.append(buf, static_cast<std::size_t>(n));
        // Runs once, when the blank line first shows up, which may take several reads. `need` is
        // the size of the whole request: headers of 50 bytes with a Content-Length of 10 give 50 +
        // 4 + 10 = 64. Without that header the request ends at the blank line.
        if (headerEnd == std::string::npos && (headerEnd = in.find("\r\n\r\n")) != std::string::npos) {
            std::string lower = in.substr(0, headerEnd);
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            const std::size_t cl = lower.find("content-length:");
            need = headerEnd + 4 + (cl == std::string::npos ? 0 : std::stoul(lower.substr(cl + 15)));
        }
        if (headerEnd != std::string::npos && in.size() >= need)
            break;
    }
    // The client left early or the server is stopping: the connection closes unanswered, and the
    // request is neither numbered nor recorded.
    if (headerEnd == std::string::npos || in.size() < need) {
        ::close(fd);
        return;
    }
    Seen seen;
    // In "GET /a HTTP/1.1" the spaces are at 3 and 6, so the method is "GET" and the target "/a",
    // query included if there is one.
    const std::size_t sp1 = in.find(' '), sp2 = in.find(' ', sp1 + 1);
    seen.method = in.substr(0, sp1);
    seen.target = in.substr(sp1 + 1, sp2 - sp1 - 1);
    seen.body = in.substr(headerEnd + 4, need - headerEnd - 4);
    // Numbered only once complete, so the index follows the order in which requests finish
    // arriving, not the order of connecting.
    const int index = _count++;
    const Answer answer = _rule ? _rule(index, seen) : Answer{};
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(answer.delaySeconds);
    // Sleeps in 5 ms slices so that the destructor, which joins this thread, need not sit through
    // a long delay.
    while (!_stop && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const std::string out = "HTTP/1.1 " + std::to_string(answer.status) + " X\r\nContent-Length: "
        + std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n" + answer.body;
    // Seen before it is answered: a client that has its answer finds its
    // request in requests().
    seen.status = answer.status;
    {
        std::lock_guard lk(_m);
        _seen.push_back(std::move(seen));
    }
    std::size_t off = 0;
    while (off < out.size()) {
        // The client may have given up by now; MSG_NOSIGNAL makes that an error return and not a
        // signal that ends the test process.
        const ssize_t w = ::send(fd, out.data() + off, out.size() - off, MSG_NOSIGNAL);
        if (w <= 0)
            break;
        off += static_cast<std::size_t>(w);
    }
    ++_answered;
    ::close(fd);
}

} // namespace engine::testing
