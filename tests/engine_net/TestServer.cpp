/*
 * Answers HTTP requests with fixed routes and keeps a parsed copy of each complete one for the
 * tests to inspect. The constructor binds and listens, then starts an accept thread, which gives
 * each connection its own thread running serve(). The stop flag, the open descriptors, the
 * connection threads and the recorded requests are shared under one mutex, with a condition
 * variable to wake handlers that hang. Shutdown sets the flag, unblocks the sockets, and joins the
 * accept thread before the connection threads. A separate helper builds a short-lived certificate
 * for the TLS case.
 */
#include "TestServer.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace {

std::string lower(std::string s) {
    // std::tolower is undefined for negative values other than EOF, hence the cast to unsigned
    // char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// One connection, plain or TLS depending on whether `ssl` is set. It owns neither the descriptor
// nor the TLS object; serve() releases both.
struct Conn {
    int fd;
    SSL* ssl = nullptr;
    int read(char* buf, int n) { return ssl ? SSL_read(ssl, buf, n) : static_cast<int>(::recv(fd, buf, static_cast<size_t>(n), 0)); }
    // A send may take only part of the data, so the loop goes on from `off`. An error ends it
    // silently, as the peer may have left on purpose. MSG_NOSIGNAL keeps a plain send to a closed
    // peer from raising SIGPIPE.
    void write(const std::string& s) {
        size_t off = 0;
        while (off < s.size()) {
            int n = ssl ? SSL_write(ssl, s.data() + off, static_cast<int>(s.size() - off))
                        : static_cast<int>(::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL));
            if (n <= 0) return;
            off += static_cast<size_t>(n);
        }
    }
};

} // namespace

bool SeenRequest::hasHeader(const std::string& name) const {
    return std::any_of(headers.begin(), headers.end(), [&](auto& h) { return lower(h.first) == lower(name); });
}

// The first match wins, ignoring case. A missing header and an empty one both give an empty
// string; hasHeader() tells them apart.
std::string SeenRequest::header(const std::string& name) const {
    for (auto& h : headers)
        if (lower(h.first) == lower(name)) return h.second;
    return {};
}

TestServer::TestServer(std::string certPem, std::string keyPem) {
    if (!certPem.empty()) {
        _tls = SSL_CTX_new(TLS_server_method());
        BIO* cb = BIO_new_mem_buf(certPem.data(), static_cast<int>(certPem.size()));
        X509* cert = PEM_read_bio_X509(cb, nullptr, nullptr, nullptr);
        BIO_free(cb);
        BIO* kb = BIO_new_mem_buf(keyPem.data(), static_cast<int>(keyPem.size()));
        EVP_PKEY* key = PEM_read_bio_PrivateKey(kb, nullptr, nullptr, nullptr);
        BIO_free(kb);
        if (!cert || !key || SSL_CTX_use_certificate(_tls, cert) != 1 || SSL_CTX_use_PrivateKey(_tls, key) != 1)
            throw std::runtime_error("test server: bad certificate");
        // The context holds its own references to both, so the local ones can go.
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    _listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(_listen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free one; getsockname() below reads back which.
    a.sin_port = 0;
    if (::bind(_listen, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(_listen, 16) != 0)
        throw std::runtime_error("test server: cannot listen");
    socklen_t len = sizeof a;
    ::getsockname(_listen, reinterpret_cast<sockaddr*>(&a), &len);
    _port = ntohs(a.sin_port);
    // Started last, because the thread uses the listening socket and the TLS context.
    _acceptor = std::thread([this] { acceptLoop(); });
}

TestServer::~TestServer() {
    {
        std::lock_guard lk(_m);
        _stop = true;
        // Shutdown rather than close: it wakes a thread blocked in a read, while serve() still
        // closes the descriptor itself.
        for (int fd : _fds) ::shutdown(fd, SHUT_RDWR);
    }
    _cv.notify_all();
    ::shutdown(_listen, SHUT_RDWR);
    // The accept thread goes first, as it adds to _conns; after that the list can be walked
    // without the lock. Holding the lock while joining would deadlock, since serve() takes it on
    // its way out.
    _acceptor.join();
    for (auto& t : _conns) t.join();
    ::close(_listen);
    if (_tls) SSL_CTX_free(_tls);
}

std::string TestServer::url(const std::string& path) const {
    return std::string(_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(_port) + path;
}

std::vector<SeenRequest> TestServer::requests() const {
    std::lock_guard lk(_m);
    return _seen;
}

void TestServer::acceptLoop() {
    for (;;) {
        int fd = ::accept4(_listen, nullptr, nullptr, SOCK_CLOEXEC);
        // Shutting down the listening socket makes accept fail, which ends this thread.
        if (fd < 0) return;
        std::lock_guard lk(_m);
        // A connection accepted just as the server stops was not in _fds when the destructor went
        // through it, so nothing would wake its thread.
        if (_stop) {
            ::close(fd);
            return;
        }
        _fds.push_back(fd);
        _conns.emplace_back([this, fd] { serve(fd); });
    }
}

void TestServer::serve(int fd) {
    Conn c{fd};
    if (_tls) {
        c.ssl = SSL_new(_tls);
        SSL_set_fd(c.ssl, fd);
        if (SSL_accept(c.ssl) != 1) {
            SSL_free(c.ssl);
            ::close(fd);
            return;
        }
    }
    std::string data;
    char buf[16384];
    size_t headEnd;
    // The whole buffer is searched again after each read, so a blank line split across two reads
    // is still found. The buffer may by then hold the start of the body too.
    while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
        int n = c.read(buf, sizeof buf);
        if (n <= 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    if (headEnd != std::string::npos) {
        SeenRequest rq;
        std::string head = data.substr(0, headEnd);
        size_t lineEnd = head.find("\r\n");
        std::string first = head.substr(0, lineEnd);
        // For "PUT /echo HTTP/1.1" the spaces are at 3 and 9, giving the method "PUT" and the five
        // characters "/echo" from position 4.
        size_t s1 = first.find(' '), s2 = first.find(' ', s1 + 1);
        rq.method = first.substr(0, s1);
        rq.target = first.substr(s1 + 1, s2 - s1 - 1);
        size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (pos < head.size()) {
            size_t e = head.find("\r\n", pos);
            if (e == std::string::npos) e = head.size();
            std::string line = head.substr(pos, e - pos);
            size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string v = line.substr(colon + 1);
                // If the value is all spaces, the search gives npos and the erase empties it.
                v.erase(0, v.find_first_not_of(' '));
                rq.headers.emplace_back(line.substr(0, colon), v);
            }
            pos = e + 2;
        }
        size_t want = 0;
        if (rq.hasHeader("Content-Length")) want = std::stoul(rq.header("Content-Length"));
        rq.body = data.substr(headEnd + 4);
        while (rq.body.size() < want) {
            int n = c.read(buf, sizeof buf);
            if (n <= 0) break;
            rq.body.append(buf, static_cast<size_t>(n));
        }
        {
            // Recorded before the answer is sent, so a client holding its answer can count on
            // finding the request in requests().
            std::lock_guard lk(_m);
            _seen.push_back(rq);
        }

        int status = 200;
        std::string reason = "OK", body = "hello", extra;
        // rfind with position 0 is a "starts with" test.
        if (rq.target.rfind("/echo", 0) == 0) {
            body = rq.body;
            extra = "X-Method: " + rq.method + "\r\nContent-Type: text/plain\r\n";
        } else if (rq.target.rfind("/status/", 0) == 0) {
            status = std::stoi(rq.target.substr(8));
            reason = status == 404 ? "Not Found" : status == 500 ? "Internal Server Error" : "Status";
            body = "status " + std::to_string(status);
        } else if (rq.target == "/redirect") {
            status = 302;
            reason = "Found";
            body.clear();
            extra = "Location: /echo\r\n";
        } else if (rq.target.rfind("/redirect-to?", 0) == 0) {
            status = 302;
            reason = "Found";
            body.clear();
            extra = "Location: " + rq.target.substr(13) + "\r\n";
        } else if (rq.target == "/hang") {
            // Counted before blocking, so a test that sees hanging() rise knows the request has
            // arrived.
            ++_hanging;
            std::unique_lock lk(_m);
            _cv.wait(lk, [this] { return _stop; });
            body.clear();
        }
        if (rq.target != "/hang") {
            // Content-Length is that of the full body even for HEAD, where the body itself is left
            // out.
            std::string resp = "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\n" + extra +
                               "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                               (rq.method == "HEAD" ? "" : body);
            c.write(resp);
            ++_answered;
        }
    }
    if (c.ssl) {
        SSL_shutdown(c.ssl);
        SSL_free(c.ssl);
    }
    // Closing and erasing happen under one lock. Otherwise the kernel could give the same number
    // to a new connection in between, and the erase would remove that one's entry.
    std::lock_guard lk(_m);
    ::close(fd);
    _fds.erase(std::remove(_fds.begin(), _fds.end(), fd), _fds.end());
}

std::pair<std::string, std::string> makeSelfSignedCert(const std::string& subjectAltName) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* x = X509_new();
    // Versions count from zero, so 2 means X.509 v3, which extensions require.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), 1);
    X509_gmtime_adj(X509_getm_notBefore(x), -3600);
    X509_gmtime_adj(X509_getm_notAfter(x), 3600);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    // The common name is the part after the colon: "DNS:elsewhere.test" gives "elsewhere.test".
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(subjectAltName.substr(subjectAltName.find(':') + 1).c_str()), -1, -1, 0);
    X509_set_issuer_name(x, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, x, x, nullptr, nullptr, 0);
    // CA:TRUE lets a client load this same certificate as its trust anchor.
    for (auto [nid, value] : {std::pair{NID_subject_alt_name, subjectAltName.c_str()},
                              std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        X509_add_ext(x, ext, -1);
        X509_EXTENSION_free(ext);
    }
    // Signed last, since the signature covers all the fields and extensions set above.
    X509_sign(x, key, EVP_sha256());
    auto pem = [](auto write) {
        BIO* b = BIO_new(BIO_s_mem());
        write(b);
        char* p = nullptr;
        long n = BIO_get_mem_data(b, &p);
        // Copied out first, because BIO_free releases the memory `p` points to.
        std::string s(p, static_cast<size_t>(n));
        BIO_free(b);
        return s;
    };
    std::string cert = pem([&](BIO* b) { PEM_write_bio_X509(b, x); });
    std::string k = pem([&](BIO* b) { PEM_write_bio_PrivateKey(b, key, nullptr, nullptr, 0, nullptr, nullptr); });
    X509_free(x);
    EVP_PKEY_free(key);
    return {cert, k};
}
