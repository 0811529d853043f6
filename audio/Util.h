#pragma once
// Level conversions. "Percentage" is a linear gain (1 = unchanged),
// millibels are hundredths of decibels, and "smooth" maps -80 dB … 0 dB
// linearly onto 0 … 1. All in 32-bit floats.

namespace Pellix::Audio {

struct Util {
    static float PercentageToMillibels(float perc);  // 2000 × log10(perc clamped to 0.0001 … 2)
    static float MillibelsToPercentage(float mB);    // 10^(mB / 2000)
    static float PercentageToDecibels(float perc);   // -80 … +6.02
    static float DecibelsToPercentage(float dB);     // 10^(dB / 20)
    static float SmoothPercToDecibels(float sm);
    static float DecibelsToSmoothPerc(float dB);
    static float PercentageToSmooth(float perc);
    static float SmoothToPercentage(float sm);
};

} // namespace Pellix::Audio
