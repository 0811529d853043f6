#pragma once
// Legibility of text on a colour, as sRGB relative luminance and the
// contrast ratio between two colours ((L1 + 0.05) / (L2 + 0.05), 1 to 21).
// Text wants at least 4.5 on what is behind it.

#include "engine/scene/Math.h"

#include <algorithm>
#include <cmath>

namespace engine {

inline float relativeLuminance(Color c) {
    auto lin = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * lin(c.r) + 0.7152f * lin(c.g) + 0.0722f * lin(c.b);
}

inline float contrastRatio(Color a, Color b) {
    float la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

// The colour made deep enough that text of colour `text` reaches `ratio` on
// it wherever artwork tinted with it is lit up to `shade` (the lightest grey
// of the tinted art, 1 for white). It is darkened in HSL lightness, hue and
// saturation kept, so a deepened orange stays orange rather than brown.
inline Color deepenFor(Color c, Color text, float ratio, float shade = 1) {
    float mx = std::max({c.r, c.g, c.b}), mn = std::min({c.r, c.g, c.b});
    float l = (mx + mn) * 0.5f, d = mx - mn;
    float s = d <= 0 ? 0 : d / (1 - std::fabs(2 * l - 1));
    float h = 0;
    if (d > 0) {
        if (mx == c.r) h = std::fmod((c.g - c.b) / d + 6, 6.f);
        else if (mx == c.g) h = (c.b - c.r) / d + 2;
        else h = (c.r - c.g) / d + 4;
    }
    auto fromHsl = [&](float light) {
        float ch = (1 - std::fabs(2 * light - 1)) * s;
        float x = ch * (1 - std::fabs(std::fmod(h, 2.f) - 1));
        float m = light - ch * 0.5f;
        float r = 0, g = 0, b = 0;
        switch (static_cast<int>(h) % 6) {
        case 0: r = ch, g = x; break;
        case 1: r = x, g = ch; break;
        case 2: g = ch, b = x; break;
        case 3: g = x, b = ch; break;
        case 4: r = x, b = ch; break;
        default: r = ch, b = x; break;
        }
        return Color{r + m, g + m, b + m, c.a};
    };
    for (float light = l; light > 0; light -= 0.01f) {
        Color out = light == l ? c : fromHsl(light);
        Color lit{out.r * shade, out.g * shade, out.b * shade, 1};
        if (contrastRatio(lit, text) >= ratio) return out;
    }
    return {0, 0, 0, c.a};
}

} // namespace engine
