/*
 * Turns passwords and session tokens into the hashes the server keeps, and ties a request to a
 * Tesra ID by them. The functions that use libsodium start it themselves through init(), so
 * callers need no set-up call. For a request, bearerToken() cuts the token out of the header,
 * tokenHash() hashes it and the IdentityStore finds the link id under that hash.
 * requireLinkSession() builds on this to compare the session's link id with the one the request
 * names.
 */
#include "server/TesraId.h"

#include <mutex>
#include <stdexcept>

#include <sodium.h>

#include "server/Http.h"
#include "server/store/IdentityStore.h"

namespace tesra::server {

namespace {

// Interactive limits: about 64 MiB and a fraction of a second per hash.
constexpr unsigned long long kOps = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMem = crypto_pwhash_MEMLIMIT_INTERACTIVE;

// Made by hashPassword() with the same limits as a real ID's hash, so checking against it costs
// the same work. The static is built on first use and then shared by all threads.
const std::string& dummyHash() {
    static const std::string hash = TesraIdCrypto::hashPassword("not the password of anyone");
    return hash;
}

} // namespace

void TesraIdCrypto::init() {
    static std::once_flag once;
    static bool ok = false;
    // sodium_init() returns 1 when the library is already running, hence >= 0. The result stays in
    // `ok`, so after a failed start later calls throw too.
    std::call_once(once, [] { ok = sodium_init() >= 0; });
    if (!ok) throw std::runtime_error("libsodium could not be initialised");
}

std::string TesraIdCrypto::hashPassword(std::string_view password) {
    init();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), kOps, kMem) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    // The buffer holds a zero-terminated string that includes the salt and the limits, so
    // verifyPassword() needs nothing but this text, even if kOps or kMem change later.
    return out;
}

bool TesraIdCrypto::verifyPassword(const std::string& hash, std::string_view password) {
    init();
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void TesraIdCrypto::verifyNothing(std::string_view password) { (void)verifyPassword(dummyHash(), password); }

std::string TesraIdCrypto::newToken() {
    init();
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    // 32 bytes are 256 bits, at 6 bits a character 43 characters; the macro adds one for the
    // terminating zero.
    char text[sodium_base64_ENCODED_LEN(sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return text;
}

std::string TesraIdCrypto::tokenHash(std::string_view token) {
    init();
    unsigned char digest[32];
    // No key and no salt: the same token must give the same hash each time, or sessionLink() could
    // not find it.
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr,
                       0);
    char hex[sizeof digest * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return hex;
}

std::optional<std::string> bearerToken(const HttpRequest& request) {
    const auto header = request.header("authorization");
    constexpr std::string_view kScheme = "Bearer ";
    if (!header || !header->starts_with(kScheme)) return std::nullopt;
    std::string_view token = header->substr(kScheme.size());
    // Tokens from newToken() have 43 characters; the bound keeps an oversized header from being
    // copied and hashed.
    if (token.empty() || token.size() > 256) return std::nullopt;
    return std::string(token);
}

std::string requireSession(store::IdentityStore& ids, const HttpRequest& request) {
    const auto token = bearerToken(request);
    if (!token) throw BadRequest("sign in first", 401);
    auto link = ids.sessionLink(TesraIdCrypto::tokenHash(*token));
    if (!link) throw BadRequest("the session has ended; sign in again", 401);
    return *link;
}

void requireLinkSession(store::IdentityStore& ids, const HttpRequest& request, const std::optional<std::string>& linkId) {
    // A request without a link id, or with one that no Tesra ID holds, passes without a session.
    if (!linkId || !ids.byLink(*linkId)) return;
    if (requireSession(ids, request) != *linkId) throw BadRequest("the session is not that Tesra ID's", 401);
}

} // namespace tesra::server
