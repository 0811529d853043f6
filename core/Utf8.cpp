/*
 * Validates, repairs and produces UTF-8. validSequence and invalidRun classify the bytes at one
 * position, and sanitize alternates between them to copy good sequences and replace bad ones.
 * decodeText picks a decoder from the byte-order mark; the UTF-16 and UTF-32 decoders build their
 * output through append, which turns impossible code points into U+FFFD.
 */
#include "core/Utf8.h"

#include <cstdint>

namespace Pellix::Utf8 {

namespace {

// Length of the valid sequence starting at s[i], or 0 when it is invalid.
std::size_t validSequence(std::string_view s, std::size_t i) noexcept {
    const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char c = b(i);
    const std::size_t left = s.size() - i;
    if (c < 0x80) return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII. The length
    // is tested before b(i + 1) is read, here and in the longer forms.
    if (c >= 0xC2 && c <= 0xDF) return left >= 2 && (b(i + 1) & 0xC0) == 0x80 ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (left < 3) return 0;
        const unsigned char c1 = b(i + 1);
        // After 0xE0 a second byte below 0xA0 would be an overlong form of a code point under
        // U+0800.
        if (c == 0xE0 && (c1 < 0xA0 || c1 > 0xBF)) return 0;
        if (c == 0xED && (c1 < 0x80 || c1 > 0x9F)) return 0;  // surrogates
        if ((c1 & 0xC0) != 0x80 || (b(i + 2) & 0xC0) != 0x80) return 0;
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (left < 4) return 0;
        const unsigned char c1 = b(i + 1);
        // After 0xF0 a second byte below 0x90 is overlong; after 0xF4 one above 0x8F would pass
        // U+10FFFF.
        if (c == 0xF0 && (c1 < 0x90 || c1 > 0xBF)) return 0;
        if (c == 0xF4 && (c1 < 0x80 || c1 > 0x8F)) return 0;
        if ((c1 & 0xC0) != 0x80 || (b(i + 2) & 0xC0) != 0x80 || (b(i + 3) & 0xC0) != 0x80) return 0;
        return 4;
    }
    return 0;
}

// Length of the maximal invalid subpart at s[i] (at least 1).
std::size_t invalidRun(std::string_view s, std::size_t i) noexcept {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    // The lead byte tells how many bytes the sequence wanted. For E2 82 41 need is 3, but 0x41
    // ends the run at 2, so one U+FFFD replaces E2 82 and the "A" survives.
    std::size_t need = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 1;
    std::size_t n = 1;
    // A truncated but otherwise well-started sequence counts as one error.
    while (n < need && i + n < s.size()) {
        const unsigned char d = static_cast<unsigned char>(s[i + n]);
        if ((d & 0xC0) != 0x80) break;
        // The second byte obeys the same narrowed ranges as in validSequence. ED A0 80, a
        // surrogate, therefore breaks at once and gives three runs of one byte each.
        if (n == 1) {
            if (c == 0xE0 && d < 0xA0) break;
            if (c == 0xED && d > 0x9F) break;
            if (c == 0xF0 && d < 0x90) break;
            if (c == 0xF4 && d > 0x8F) break;
        }
        ++n;
    }
    return n;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

} // namespace

std::size_t sequenceLength(std::string_view s, std::size_t i) noexcept { return validSequence(s, i); }
std::size_t invalidLength(std::string_view s, std::size_t i) noexcept { return invalidRun(s, i); }

bool isValid(std::string_view s) noexcept {
    for (std::size_t i = 0; i < s.size();) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t n = validSequence(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

std::string sanitize(std::string_view s) {
    if (isValid(s)) return std::string(s);
    std::string out;
    out.reserve(s.size() + 8);
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = validSequence(s, i);
        if (n) {
            out.append(s.substr(i, n));
            i += n;
        } else {
            out.append(kReplacement);
            // invalidRun returns at least 1, so the loop advances on bad input too.
            i += invalidRun(s, i);
        }
    }
    return out;
}

void append(std::string& out, char32_t cp) {
    // Replacing surrogates and values above U+10FFFF here keeps the output valid for both
    // decoders, which pass on whatever they read.
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        // U+20AC is split as 2, 0x02 and 0x2C, giving E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

namespace {

std::string decodeUtf16(std::string_view b, bool bigEndian) {
    std::string out;
    out.reserve(b.size());
    auto unit = [&](std::size_t k) -> char32_t {
        // The names fit little-endian order; for big-endian input the first byte is the high one,
        // hence the swapped shift.
        const auto lo = static_cast<unsigned char>(b[k]), hi = static_cast<unsigned char>(b[k + 1]);
        return bigEndian ? (char32_t(lo) << 8 | hi) : (char32_t(hi) << 8 | lo);
    };
    std::size_t i = 0;
    for (; i + 1 < b.size(); i += 2) {
        char32_t u = unit(i);
        // A high surrogate is joined only with a low one right after it. Otherwise just this unit
        // is consumed, and the next is decoded on its own.
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < b.size()) {
            char32_t v = unit(i + 2);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The extra step of 2
                // below skips the second unit.
                append(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                i += 2;
                continue;
            }
        }
        append(out, u);  // lone surrogates become U+FFFD
    }
    if (i < b.size()) append(out, 0xFFFD);  // odd trailing byte
    return out;
}

std::string decodeUtf32(std::string_view b, bool bigEndian) {
    std::string out;
    out.reserve(b.size() / 2);
    std::size_t i = 0;
    for (; i + 3 < b.size(); i += 4) {
        char32_t cp = 0;
        for (int k = 0; k < 4; ++k) {
            // Bytes are taken from most to least significant, which for little-endian means
            // offsets 3, 2, 1, 0.
            const auto byte = static_cast<unsigned char>(b[i + static_cast<std::size_t>(bigEndian ? k : 3 - k)]);
            cp = cp << 8 | byte;
        }
        append(out, cp);
    }
    if (i < b.size()) append(out, 0xFFFD);
    return out;
}

} // namespace

std::string decodeText(std::string_view bytes) {
    if (bytes.starts_with("\xEF\xBB\xBF")) return sanitize(bytes.substr(3));
    // The UTF-32 little-endian mark begins with the UTF-16 one (FF FE), so it must be tested
    // first. The explicit length 4 is needed because a plain literal would end at its first NUL.
    if (bytes.starts_with(std::string_view("\xFF\xFE\x00\x00", 4))) return decodeUtf32(bytes.substr(4), false);
    if (bytes.starts_with(std::string_view("\x00\x00\xFE\xFF", 4))) return decodeUtf32(bytes.substr(4), true);
    if (bytes.starts_with("\xFF\xFE")) return decodeUtf16(bytes.substr(2), false);
    if (bytes.starts_with("\xFE\xFF")) return decodeUtf16(bytes.substr(2), true);
    return sanitize(bytes);
}

} // namespace Pellix::Utf8
