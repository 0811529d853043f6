#pragma once
// A small HTTP/1.1 server on 127.0.0.1 with an ephemeral port, for the web
// client's tests. One thread per connection, one request per connection
// ("Connection: close"). With a certificate it speaks TLS.
//
// Routes:  /echo            200, the request body back, "X-Method: <method>"
//          /status/<n>      <n> with the body "status <n>"
//          /redirect        302 to /echo
//          /redirect-to?URL 302 to URL
//          /hang            never answers (until the server stops)
//          anything else    200 "hello"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

typedef struct ssl_ctx_st SSL_CTX;

struct SeenRequest {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool hasHeader(const std::string& name) const;
    std::string header(const std::string& name) const;
};

class TestServer {
public:
    // certPem/keyPem: PEM texts; empty for plain HTTP.
    explicit TestServer(std::string certPem = {}, std::string keyPem = {});
    ~TestServer();

    int port() const { return _port; }
    std::string url(const std::string& path) const;
    std::vector<SeenRequest> requests() const;
    int answered() const { return _answered.load(); }
    int hanging() const { return _hanging.load(); }

private:
    void acceptLoop();
    void serve(int fd);

    int _listen = -1;
    int _port = 0;
    SSL_CTX* _tls = nullptr;
    std::thread _acceptor;
    mutable std::mutex _m;
    std::condition_variable _cv;
    bool _stop = false;
    std::vector<std::thread> _conns;
    std::vector<int> _fds;
    std::vector<SeenRequest> _seen;
    std::atomic<int> _answered{0};
    std::atomic<int> _hanging{0};
};

// A self-signed certificate (EC P-256), made fresh: {cert, key} PEM. By
// default for 127.0.0.1; `subjectAltName` names another ("DNS:elsewhere.test").
std::pair<std::string, std::string> makeSelfSignedCert(const std::string& subjectAltName = "IP:127.0.0.1");
