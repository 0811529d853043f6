/*
 * Converts between linear gain, millibels, decibels and the smooth scale. Conversions from a
 * linear gain all pass through PercentageToMillibels and so share its clamp.
 */
#include "audio/Util.h"

#include <algorithm>
#include <cmath>

namespace Pellix::Audio {

float Util::PercentageToMillibels(float perc) {
    // The lower bound keeps log10 away from 0: silence becomes -8000 mB, not minus infinity.
    return 2000.0f * std::log10(std::clamp(perc, 0.0001f, 2.0f));
}

float Util::MillibelsToPercentage(float mB) {
    return std::pow(10.0f, mB / 2000.0f);
}

float Util::PercentageToDecibels(float perc) {
    return PercentageToMillibels(perc) * 0.01f;
}

float Util::DecibelsToPercentage(float dB) {
    return MillibelsToPercentage(dB * 100.0f);
}

float Util::SmoothPercToDecibels(float sm) {
    return (1.0f - sm) * -80.0f;
}

float Util::DecibelsToSmoothPerc(float dB) {
    return (dB + 80.0f) / 80.0f;
}

float Util::PercentageToSmooth(float perc) {
    return (PercentageToDecibels(perc) + 80.0f) / 80.0f;
}

float Util::SmoothToPercentage(float sm) {
    return MillibelsToPercentage((1.0f - sm) * -80.0f * 100.0f);
}

} // namespace Pellix::Audio
