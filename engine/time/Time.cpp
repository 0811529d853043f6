/*
 * Derives the process-wide frame times from one unscaled delta per frame, treating a negative
 * delta as zero.
 */
#include "engine/time/Time.h"

namespace engine {

double Time::deltaTime = 0.0;
double Time::unscaledDeltaTime = 0.0;
double Time::time = 0.0;
double Time::unscaledTime = 0.0;
double Time::timeScale = 1.0;
unsigned long long Time::frameCount = 0;

void Time::beginFrame(double unscaledDelta) {
    if (unscaledDelta < 0) unscaledDelta = 0;
    unscaledDeltaTime = unscaledDelta;
    // With timeScale 0.5, a 0.02 s frame adds 0.01 to time but 0.02 to unscaledTime.
    deltaTime = unscaledDelta * timeScale;
    unscaledTime += unscaledDelta;
    time += deltaTime;
    ++frameCount;
}

void Time::reset() {
    deltaTime = unscaledDeltaTime = time = unscaledTime = 0.0;
    timeScale = 1.0;
    frameCount = 0;
}

} // namespace engine
