#pragma once
// Tesra ID credentials on the server: passwords hashed with libsodium's
// crypto_pwhash_str (Argon2id, salted, memory-hard) and checked with
// crypto_pwhash_str_verify; session tokens of 32 random bytes handed to the
// game once, of which only a BLAKE2b hash is stored.

#include <optional>
#include <string>
#include <string_view>

namespace tesra::server {

struct HttpRequest;
namespace store {
class IdentityStore;
}

struct TesraIdCrypto {
    // Initialises libsodium (once; thread-safe). Throws std::runtime_error
    // when it cannot start.
    static void init();
    static std::string hashPassword(std::string_view password);
    static bool verifyPassword(const std::string& hash, std::string_view password);
    // Spends the time of one verification on nothing: a sign-in with an
    // unknown name takes as long as one with a wrong password.
    static void verifyNothing(std::string_view password);
    // 32 random bytes as 43 characters of URL-safe Base64.
    static std::string newToken();
    // What is stored of a token: its BLAKE2b-256 hash in hex.
    static std::string tokenHash(std::string_view token);
};

// The token of "Authorization: Bearer TOKEN", or nullopt.
std::optional<std::string> bearerToken(const HttpRequest& request);

// The link id of the request's session; BadRequest 401 when the request has
// no token or one the server does not know.
std::string requireSession(store::IdentityStore& ids, const HttpRequest& request);

// An account request that names `linkId`: when it is a Tesra ID's, the
// request must carry a session of that ID (BadRequest 401 otherwise), so a
// link id seen elsewhere (a leaderboard) cannot claim that player's progress.
void requireLinkSession(store::IdentityStore& ids, const HttpRequest& request, const std::optional<std::string>& linkId);

} // namespace tesra::server
