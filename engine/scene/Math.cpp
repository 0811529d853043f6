/*
 * Converts colours between text, float channels and packed 32-bit values. Parsing tries the names
 * first, then hex digits read through hexDigit().
 */
#include "engine/scene/Math.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
} // namespace

std::optional<Color> Color::parse(std::string_view t) {
    if (t == "white") return white();
    if (t == "black") return black();
    if (t == "clear") return Color{0, 0, 0, 0};
    if (t == "red") return Color{1, 0, 0, 1};
    if (t == "green") return Color{0, 1, 0, 1};
    if (t == "blue") return Color{0, 0, 1, 1};
    if (!t.empty() && t[0] == '#') t.remove_prefix(1);
    // Checked before the loop, so d never receives more than its eight digits.
    if (t.size() != 3 && t.size() != 6 && t.size() != 8) return std::nullopt;
    int d[8];
    for (size_t i = 0; i < t.size(); ++i)
        if ((d[i] = hexDigit(t[i])) < 0) return std::nullopt;
    auto unit = [](int v) { return static_cast<float>(v) / 255.f; };
    // Multiplying by 17 doubles a digit: 8 gives 136, the same as "88".
    if (t.size() == 3) return Color{unit(d[0] * 17), unit(d[1] * 17), unit(d[2] * 17), 1};
    auto byte = [&](int i) { return unit(d[i * 2] * 16 + d[i * 2 + 1]); };
    return Color{byte(0), byte(1), byte(2), t.size() == 8 ? byte(3) : 1.f};
}

uint32_t Color::argb() const {
    // Clamping keeps a channel from spilling into its neighbour's bits; 0.5 becomes 127.5 and
    // rounds to 128.
    auto to8 = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.f, 1.f) * 255)); };
    return (to8(a) << 24) | (to8(r) << 16) | (to8(g) << 8) | to8(b);
}

} // namespace engine
