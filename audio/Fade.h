/*
 * Update advances the clock and derives the value from it, so the window and end values are set
 * beforehand, while Reset rewinds only the clock.
 */
#pragma once
// A linear ramp of one value over a window of the fade's own clock.

namespace Pellix::Audio {

struct Fade {
    float Start = 0;
    float End = 0;
    float StartValue = 0;
    float EndValue = 0;
    float Value = 0;
    float CurTime = 0;

    float Length() const { return End - Start; }
    void SetLength(float length) { End = Start + length; }
    // Exact comparison works because Update assigns EndValue itself once the window has passed.
    bool Done() const { return End <= CurTime && Value == EndValue; }

    void Update(float dt) {
        CurTime += dt;
        // Strict bounds keep the divisor above zero. Going 0 to 1 over a window of 0 to 2, time
        // 0.5 gives 0.25.
        if (Start < CurTime && CurTime < End)
            Value = StartValue + (EndValue - StartValue) * (CurTime - Start) / (End - Start);
        else if (CurTime <= Start)
            Value = StartValue;
        else
            Value = EndValue;
    }
    void Reset() { CurTime = 0; }
    void SetToFadeOut(float v) {
        StartValue = v;
        EndValue = 0;
        Value = v;
    }
    void SetToFadeIn(float v) {
        // The ramp starts from 0 whatever v is; v lasts only until the next Update.
        StartValue = 0;
        EndValue = 1;
        Value = v;
    }
};

} // namespace Pellix::Audio
