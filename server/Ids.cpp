/*
 * Checks the ids that arrive in requests and makes new ones. The require functions fetch a query
 * field, run the matching check and return a copy, or throw BadRequest. New ids are drawn from the
 * same alphabet that the checks accept, so each passes isCompactGuid.
 */
#include "server/Ids.h"

#include <array>
#include <fstream>
#include <random>
#include <stdexcept>

#include "server/Http.h"

namespace tesra::server {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

bool isUrlSafeBase64(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

} // namespace

bool isCompactGuid(std::string_view text) {
    // Length and alphabet are all that is checked; the text is not decoded.
    if (text.size() != 22) return false;
    for (char c : text)
        if (!isUrlSafeBase64(c)) return false;
    return true;
}

bool isSafeToken(std::string_view text, size_t maxLength) {
    if (text.empty() || text.size() > maxLength) return false;
    for (char c : text)
        if (!isUrlSafeBase64(c) && c != '.') return false;
    return true;
}

bool isDeviceId(std::string_view text) { return isSafeToken(text, 128); }

std::string requireDeviceParam(const HttpRequest& request, std::string_view name) {
    const auto value = request.param(name);
    if (!value) throw BadRequest("missing query field \"" + std::string(name) + "\"");
    if (!isDeviceId(*value)) throw BadRequest("query field \"" + std::string(name) + "\" is not a device id");
    return std::string(*value);
}

std::string requireGuidParam(const HttpRequest& request, std::string_view name) {
    const auto value = request.param(name);
    if (!value) throw BadRequest("missing query field \"" + std::string(name) + "\"");
    if (!isCompactGuid(*value)) throw BadRequest("query field \"" + std::string(name) + "\" is not a compact GUID");
    return std::string(*value);
}

std::string newCompactGuid() {
    std::array<unsigned char, 16> bytes{};
    std::random_device rd;  // the system's random source (getrandom/urandom)
    // Each draw supplies 32 bits, spread over four bytes with the lowest first, so four draws fill
    // the array.
    for (size_t i = 0; i < bytes.size(); i += 4) {
        const unsigned v = rd();
        for (size_t k = 0; k < 4; ++k) bytes[i + k] = static_cast<unsigned char>(v >> (8 * k));
    }
    // 128 bits as 22 six-bit digits: 21 full digits and 2 bits in the last.
    std::string out;
    unsigned acc = 0;
    int bits = 0;
    for (unsigned char b : bytes) {
        // At most 4 bits are waiting when a byte comes in, so no more than 12 are pending. Older
        // bits that stay in acc are masked off below.
        acc = (acc << 8) | b;
        bits += 8;
        while (bits >= 6) {
            bits -= 6;
            out.push_back(kAlphabet[(acc >> bits) & 63u]);
        }
    }
    // The 2 bits left after 21 digits are moved to the top of the last one, which is therefore 0,
    // 16, 32 or 48: A, Q, g or w.
    if (bits > 0) out.push_back(kAlphabet[(acc << (6 - bits)) & 63u]);
    return out;
}

} // namespace tesra::server
