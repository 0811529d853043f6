// A server started with --tls-cert/--tls-key: HTTPS requests and a wss
// session on /stream over loopback, with a self-signed certificate the test
// makes for 127.0.0.1 and the client trusts (and checks the address against).

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "tests/support/TestServer.h"

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
namespace ws = beast::websocket;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;
using nlohmann::json;

// Makes a certificate, starts the server with it and talks to that server over HTTPS and wss. The
// set-up has a fixed order: the PEM files are written, the server starts with them, and the client
// loads the same certificate as the one it trusts. After that connect() gives a stream with the
// TLS handshake done, which both the plain requests and the WebSocket test build on. A failed step
// in making the certificate throws with the step's name, so no test runs on a half-made one.
void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("making the test certificate: ") + what);
}

// A P-256 key and a certificate for 127.0.0.1 signed with it, valid for an
// hour, written as PEM files.
void writeSelfSigned(const fs::path& certFile, const fs::path& keyFile) {
    // The key and the certificate are freed by OpenSSL's own functions through these pointers,
    // also when a check below throws.
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    check(key != nullptr, "key");
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    // The version field counts from zero: 2 means X.509 version 3, which the extensions below
    // need.
    check(cert && X509_set_version(cert.get(), 2) == 1, "version");
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Valid from a minute ago, so that a small difference in clocks or rounding to whole seconds
    // cannot make it "not yet valid".
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600);
    check(X509_set_pubkey(cert.get(), key.get()) == 1, "public key");
    // This points into the certificate, which keeps ownership: the entry is added in place and the
    // name must not be freed.
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, as a self-signed certificate needs.
    check(X509_set_issuer_name(cert.get(), name) == 1, "issuer");
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is given as both issuer and subject for the extensions, since it signs
    // itself.
    X509V3_set_ctx(&ctx, cert.get(), cert.get(), nullptr, nullptr, 0);
    // An address is checked against the alternative name, not the common name, so the "IP:" entry
    // is what lets the client accept 127.0.0.1. CA:TRUE marks the certificate as one that can act
    // as its own root.
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        check(ext != nullptr && X509_add_ext(cert.get(), ext, -1) == 1, "extension");
        // Adding an extension copies it, so this one is still ours to free on each pass.
        X509_EXTENSION_free(ext);
    }
    // Signing comes last because the signature covers all the fields above; a later change would
    // make it invalid. The call returns the signature's length, hence the test for more than zero.
    check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "signature");

    FILE* out = std::fopen(certFile.c_str(), "w");
    check(out && PEM_write_X509(out, cert.get()) == 1, "certificate file");
    // Closing writes out what is still buffered, so the file is complete before the server reads
    // it.
    std::fclose(out);
    out = std::fopen(keyFile.c_str(), "w");
    // No cipher is given, so the key is written unencrypted and the server can load it without a
    // passphrase.
    check(out && PEM_write_PrivateKey(out, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1, "key file");
    std::fclose(out);
}

class TlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path cert = srv.dir() / "cert.pem", key = srv.dir() / "key.pem";
        writeSelfSigned(cert, key);
        srv.start({"--tls-cert", cert.string(), "--tls-key", key.string()});
        tls.load_verify_file(cert.string());
        tls.set_verify_mode(ssl::verify_peer);
    }

    // A TLS connection to the server, its certificate checked.
    beast::ssl_stream<beast::tcp_stream> connect() {
        beast::ssl_stream<beast::tcp_stream> s(io, tls);
        // Has to be set before the handshake, since that is when the certificate is checked.
        // Trusting the certificate alone would not tie it to the address.
        s.set_verify_callback(ssl::host_name_verification("127.0.0.1"));
        beast::get_lowest_layer(s).expires_after(std::chrono::seconds(10));
        beast::get_lowest_layer(s).connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), srv.port()));
        s.handshake(ssl::stream_base::client);
        return s;
    }

    // Opens a new connection for each request, so what one request stores and another reads must
    // have gone through the server's own storage.
    http::response<http::string_body> request(http::verb verb, const std::string& target, const std::string& body) {
        auto s = connect();
        http::request<http::string_body> req{verb, target, 11};
        req.set(http::field::host, "127.0.0.1");
        req.body() = body;
        // Sets the Content-Length from the body, so it must come after the body is filled in.
        req.prepare_payload();
        http::write(s, req);
        beast::flat_buffer buffer;
        http::response<http::string_body> res;
        http::read(s, buffer, res);
        return res;
    }

    engine::testing::TestServer srv;
    // Streams from connect() refer to this context and to the TLS settings below, so none may
    // outlive the fixture.
    asio::io_context io;
    ssl::context tls{ssl::context::tls_client};
};

TEST_F(TlsTest, AnswersHttpsRequests) {
    const auto health = request(http::verb::get, "/health", "");
    EXPECT_EQ(health.result_int(), 200u);
    EXPECT_EQ(json::parse(health.body())["status"], "ok");

    const std::string account = "AAAAAAAAAAAAAAAAAAAAAA", device = "tls-device";
    // The document is written with the dotted key "funds.gold" and read back as "gold" inside
    // "funds", over two separate connections.
    const std::string query = "?accountid=" + account + "&deviceid=" + device;
    const auto sync = request(http::verb::put, "/api/clientdata/syncdoc" + query,
                              R"({"op":"update","doc":{"funds.gold":12}})");
    ASSERT_EQ(sync.result_int(), 200u) << sync.body();
    EXPECT_EQ(json::parse(sync.body())["result"], "OK");
    const auto copy = request(http::verb::put, "/api/clientdata/viewdoc" + query, "");
    ASSERT_EQ(copy.result_int(), 200u) << copy.body();
    EXPECT_EQ(json::parse(copy.body())["funds"]["gold"], 12);

    // The TLS port does not serve plain HTTP.
    EXPECT_NE(engine::testing::httpRequest(srv.port(), "GET", "/health").status, 200);
}

TEST_F(TlsTest, OpensASessionOverWss) {
    // The TLS handshake is already done when the stream is handed over, so only the WebSocket
    // upgrade is left for handshake() below.
    ws::stream<beast::ssl_stream<beast::tcp_stream>> socket(connect());
    beast::get_lowest_layer(socket).expires_never();
    socket.set_option(ws::stream_base::timeout::suggested(beast::role_type::client));
    socket.handshake("127.0.0.1:" + std::to_string(srv.port()), "/stream");
    socket.text(true);

    // Sends one frame and returns the payload of the first reply on the given channel. Frames on
    // other channels are passed over, up to ten reads in all; after that the result is null, which
    // fails the caller's check.
    auto exchange = [&socket](const json& frame, const std::string& channel) {
        socket.write(asio::buffer(frame.dump()));
        for (int i = 0; i < 10; ++i) {
            // A new buffer for each read, because read() appends and two frames in one buffer
            // would not parse.
            beast::flat_buffer buffer;
            socket.read(buffer);
            const json reply = json::parse(beast::buffers_to_string(buffer.data()));
            if (reply["_cha"] == channel) return reply["_pay"];
        }
        return json();
    };
    EXPECT_EQ(exchange({{"_cha", "_hbt"}, {"_pay", {{"_int", "_pin"}}}}, "_hbt")["_int"], "_pon");
    const json session =
        exchange({{"_cha", "_ses"}, {"_pay", {{"_int", "_ses"}, {"_ses", ""}, {"_pay", json::object()}}}}, "_ses");
    EXPECT_EQ(session["_ses"].get<std::string>().size(), 22u) << session;
    socket.close(ws::close_code::normal);
}

} // namespace
