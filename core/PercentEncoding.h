#pragma once
// Percent-encoding of one URL component (a query value, a mailto field):
// every byte outside the unreserved set (letters, digits, "-", ".", "_",
// "~") becomes "%XX" with upper-case hex digits, so a value can never add a
// parameter, a header or a path of its own. UTF-8 text is encoded byte by
// byte.
//
//   PercentEncoding::encode("a b&c=d")   // "a%20b%26c%3Dd"

#include <string>
#include <string_view>

namespace Pellix {

struct PercentEncoding {
    static std::string encode(std::string_view value) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        std::string out;
        out.reserve(value.size());
        for (const char ch : value) {
            const auto c = static_cast<unsigned char>(ch);
            const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                                    c == '-' || c == '.' || c == '_' || c == '~';
            if (unreserved) {
                out.push_back(ch);
            } else {
                out.push_back('%');
                out.push_back(kHex[c >> 4]);
                out.push_back(kHex[c & 0x0F]);
            }
        }
        return out;
    }
};

} // namespace Pellix
