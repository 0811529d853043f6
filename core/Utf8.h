#pragma once
// UTF-8 helpers of the core: repairing text that is not valid UTF-8, and
// turning file bytes with a byte-order mark into UTF-8.

#include <string>
#include <string_view>

namespace Pellix::Utf8 {

// True when `s` is valid UTF-8 (no overlong forms, surrogates or code points
// above U+10FFFF).
bool isValid(std::string_view s) noexcept;

// `s` with every invalid sequence replaced by U+FFFD (one replacement per
// maximal invalid subpart, as decoders usually do).
std::string sanitize(std::string_view s);

// Decodes the bytes of a text file: a UTF-8, UTF-16 (LE/BE) or UTF-32 (LE/BE)
// byte-order mark selects that encoding and is dropped; without one the bytes
// are UTF-8. The result is valid UTF-8 (invalid input becomes U+FFFD).
std::string decodeText(std::string_view bytes);

// Length of the valid UTF-8 sequence that starts at s[i], or 0 when the
// bytes there are not one.
std::size_t sequenceLength(std::string_view s, std::size_t i) noexcept;
// Length of the maximal invalid part that starts at s[i] (at least 1): the
// bytes one U+FFFD replaces.
std::size_t invalidLength(std::string_view s, std::size_t i) noexcept;

// Appends the UTF-8 form of code point `cp` (U+FFFD for invalid ones).
void append(std::string& out, char32_t cp);

} // namespace Pellix::Utf8
