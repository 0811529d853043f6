#pragma once
// Frame time, as the main loop sets it once per frame. Process-wide: there is
// one main loop, and the stepwise tasks and the audio device, which sit below
// the scene, read it as well as the components.

namespace engine {

struct Time {
    // Seconds the last frame took, scaled by timeScale / unscaled.
    static double deltaTime;
    static double unscaledDeltaTime;
    // Seconds since start-up, scaled / unscaled.
    static double time;
    static double unscaledTime;
    static double timeScale;
    static unsigned long long frameCount;

    // Called by the main loop at the start of a frame with the unscaled delta.
    static void beginFrame(double unscaledDelta);
    // Back to start-up values (tests).
    static void reset();
};

} // namespace engine
