#pragma once
// Easing curves: map linear progress t in [0,1] to eased progress.

#include <string_view>

namespace engine {

enum class Ease {
    Linear, QuadIn, QuadOut, QuadInOut, CubicIn, CubicOut, CubicInOut,
    BackIn, BackOut, ElasticOut, BounceOut, SineIn, SineOut, SineInOut,
    Step,  // holds the start value until t reaches 1
};

float ease(Ease e, float t);
// The names above in lower camel case ("linear", "quadOut", "backOut",
// "elasticOut", "sineInOut", "step"...); false for anything else.
bool parseEase(std::string_view name, Ease& out);

} // namespace engine
