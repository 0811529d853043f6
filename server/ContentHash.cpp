/*
 * Turns content into a short fixed-length name with OpenSSL's SHA-256, and checks asset names with
 * the shared token rule.
 */
#include "server/ContentHash.h"

#include <openssl/evp.h>

#include <stdexcept>

#include "server/Ids.h"

namespace tesra::server {

std::string contentHash(std::string_view content) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(content.data(), content.size(), digest, &size, EVP_sha256(), nullptr) != 1 || size < 16)
        throw std::runtime_error("SHA-256 failed");
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < 16; ++i) {
        // The high half of the byte comes first: 0x3f gives "3f", and 16 bytes give 32 characters.
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 15]);
    }
    return out;
}

bool isAssetName(std::string_view name) { return isSafeToken(name, 128); }

} // namespace tesra::server
