#pragma once
// What the engine calls on the game, once per frame and on platform events.
// The frame's order (Engine::step):
//   poll window events → input dispatch → components' update (then code
//   tweens) → frame() → FrameServices::pumpAll() → stepwise tasks resumed →
//   lateFrame() → deferred destruction → layout → render.

namespace engine {

class Application {
public:
    virtual ~Application() = default;
    // Once, just before the first frame().
    virtual void firstFrame() {}
    // Every frame, after the components' update.
    virtual void frame() {}
    // Every frame, after all other per-frame work (tasks included).
    virtual void lateFrame() {}
    // The window was minimised or hidden (true), or shown again (false).
    virtual void paused(bool isPaused) { (void)isPaused; }
    // The platform is short of memory.
    virtual void lowMemory() {}
    // The main loop is about to end (window closed or Engine::quit()).
    virtual void quit() {}
};

} // namespace engine
