#pragma once
// A loopback HTTP server whose answers a test scripts: 127.0.0.1, an ephemeral port,
// one thread per connection, one request per connection. A rule decides the
// answer to the n-th request (status and a delay before answering), so a test
// can stage a slow server or one that fails every other request. Every
// request is recorded with its answer.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine::testing {

class ScriptedHttpServer {
public:
    struct Answer {
        int status = 200;
        double delaySeconds = 0;
        std::string body;
    };
    struct Seen {
        std::string method;
        std::string target;
        std::string body;
        int status = 0; // what it was answered with
    };
    // n: the request's number, from 0.
    using Rule = std::function<Answer(int n, const Seen& request)>;

    explicit ScriptedHttpServer(Rule rule = {});
    ~ScriptedHttpServer();
    ScriptedHttpServer(const ScriptedHttpServer&) = delete;
    ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

    std::string url(const std::string& path) const;
    std::vector<Seen> requests() const;
    // Requests answered so far.
    int answered() const { return _answered.load(); }

private:
    void acceptLoop();
    void serve(int fd);

    Rule _rule;
    int _listen = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<int> _count{0};
    std::atomic<int> _answered{0};
    mutable std::mutex _m;
    std::vector<Seen> _seen;
    std::vector<std::thread> _threads;
    std::thread _acceptor;
};

} // namespace engine::testing
