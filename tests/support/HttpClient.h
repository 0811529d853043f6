#pragma once
// A blocking HTTP/1.1 client for the server's tests: one request per
// connection to 127.0.0.1, over a real socket.
//
//   auto r = engine::testing::httpRequest(port, "PUT", "/api/x?y=1", R"({"a":1})");
//   EXPECT_EQ(r.status, 200);
//   auto j = r.json();

#include <cstdint>
#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace engine::testing {

struct HttpReply {
    int status = 0;  // 0: no answer (refused, cut off, not HTTP)
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
    // The body as JSON (a discarded value when it is not JSON).
    nlohmann::json json() const { return nlohmann::json::parse(body, nullptr, false); }
};

// Sends one request ("Connection: close", Content-Length when a body is given)
// and reads the answer until the server closes.
HttpReply httpRequest(uint16_t port, const std::string& method, const std::string& target,
                      const std::string& body = {}, const std::map<std::string, std::string>& headers = {});

// Writes `bytes` as they stand and returns everything the server sends back
// until it closes (for requests that are not well-formed HTTP).
std::string rawExchange(uint16_t port, const std::string& bytes);

// Whether a TCP connection to 127.0.0.1:port is accepted.
bool portAccepts(uint16_t port);

} // namespace engine::testing
