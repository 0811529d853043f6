/*
 * Turns linear progress into eased progress and finds curves by name; both functions are
 * stateless. BackIn, BackOut and ElasticOut leave the 0 to 1 range on the way, so code that
 * interpolates with the result must accept values outside it.
 */
#include "engine/scene/anim/Easing.h"

#include <algorithm>
#include <cmath>

namespace engine {

float ease(Ease e, float t) {
    t = std::clamp(t, 0.f, 1.f);
    constexpr float pi = 3.14159265358979f;
    constexpr float c1 = 1.70158f, c3 = c1 + 1;
    switch (e) {
    case Ease::Linear: return t;
    case Ease::QuadIn: return t * t;
    case Ease::QuadOut: return 1 - (1 - t) * (1 - t);
    case Ease::QuadInOut: return t < 0.5f ? 2 * t * t : 1 - std::pow(-2 * t + 2, 2.f) / 2;
    case Ease::CubicIn: return t * t * t;
    case Ease::CubicOut: return 1 - std::pow(1 - t, 3.f);
    case Ease::CubicInOut: return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.f) / 2;
    case Ease::BackIn: return c3 * t * t * t - c1 * t * t;
    // Overshoots before settling: t = 0.5 gives 1 - 0.338 + 0.425, about 1.088.
    case Ease::BackOut: return 1 + c3 * std::pow(t - 1, 3.f) + c1 * std::pow(t - 1, 2.f);
    case Ease::ElasticOut:
        // At t = 1 the formula would end about 0.0005 too high, so both ends are returned exactly.
        if (t == 0 || t == 1) return t;
        return std::pow(2.f, -10 * t) * std::sin((t * 10 - 0.75f) * (2 * pi / 3)) + 1;
    // Four parabolas that meet at 1, the later ones dipping to 0.75, 0.9375 and 0.984375. t = 0.5
    // falls in the second: 7.5625 * 0.0455² + 0.75, about 0.766.
    case Ease::BounceOut: {
        constexpr float n1 = 7.5625f, d1 = 2.75f;
        if (t < 1 / d1) return n1 * t * t;
        if (t < 2 / d1) { t -= 1.5f / d1; return n1 * t * t + 0.75f; }
        if (t < 2.5f / d1) { t -= 2.25f / d1; return n1 * t * t + 0.9375f; }
        t -= 2.625f / d1;
        return n1 * t * t + 0.984375f;
    }
    case Ease::SineIn: return 1 - std::cos(t * pi / 2);
    case Ease::SineOut: return std::sin(t * pi / 2);
    case Ease::SineInOut: return -(std::cos(pi * t) - 1) / 2;
    case Ease::Step: return t >= 1 ? 1.f : 0.f;
    }
    return t;
}

bool parseEase(std::string_view n, Ease& out) {
    struct Named {
        const char* name;
        Ease e;
    };
    static const Named table[] = {
        {"linear", Ease::Linear},         {"quadIn", Ease::QuadIn},       {"quadOut", Ease::QuadOut},
        {"quadInOut", Ease::QuadInOut},   {"cubicIn", Ease::CubicIn},     {"cubicOut", Ease::CubicOut},
        {"cubicInOut", Ease::CubicInOut}, {"backIn", Ease::BackIn},       {"backOut", Ease::BackOut},
        {"elasticOut", Ease::ElasticOut}, {"bounceOut", Ease::BounceOut}, {"sineIn", Ease::SineIn},
        {"sineOut", Ease::SineOut},       {"sineInOut", Ease::SineInOut}, {"step", Ease::Step},
    };
    // The match is exact and case-sensitive; out keeps its old value when no name fits.
    for (auto& x : table)
        if (n == x.name) {
            out = x.e;
            return true;
        }
    return false;
}

} // namespace engine
