/*
 * Tests a profile name or a password rule by rule and returns the message of the first rule
 * broken. Names are measured in code points and passwords in bytes, and both share one scan for
 * control characters.
 */
#include "core/TesraIdRules.h"

#include "core/Utf8.h"

namespace Pellix {

namespace {

// C0 controls, DEL and the C1 controls (U+0080 to U+009F, which UTF-8 writes
// as 0xC2 0x80..0x9F).
bool hasControl(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7f) return true;
        if (c == 0xc2 && i + 1 < text.size()) {
            const auto n = static_cast<unsigned char>(text[i + 1]);
            if (n >= 0x80 && n <= 0x9f) return true;
        }
    }
    return false;
}

std::size_t codePoints(std::string_view text) {
    std::size_t n = 0;
    for (char c : text)
        if ((static_cast<unsigned char>(c) & 0xc0) != 0x80) ++n;
    return n;
}

} // namespace

std::optional<std::string> TesraIdRules::nameProblem(std::string_view name) {
    // Validity comes first, since hasControl and codePoints both read the bytes as well-formed
    // UTF-8.
    if (!Utf8::isValid(name)) return "The name is not valid text.";
    if (hasControl(name)) return "The name may not contain control characters.";
    const std::size_t n = codePoints(name);
    if (n < MIN_NAME_CHARS || n > MAX_NAME_CHARS)
        return "The name must have " + std::to_string(MIN_NAME_CHARS) + " to " + std::to_string(MAX_NAME_CHARS) +
               " characters.";
    // The length test has already refused an empty name, so front() and back() have a character to
    // read.
    if (name.front() == ' ' || name.back() == ' ') return "The name may not begin or end with a space.";
    return std::nullopt;
}

std::optional<std::string> TesraIdRules::passwordProblem(std::string_view password) {
    if (password.size() < MIN_PASSWORD_BYTES || password.size() > MAX_PASSWORD_BYTES)
        return "The password must have " + std::to_string(MIN_PASSWORD_BYTES) + " to " +
               std::to_string(MAX_PASSWORD_BYTES) + " characters.";
    if (hasControl(password)) return "The password may not contain control characters.";
    return std::nullopt;
}

} // namespace Pellix
