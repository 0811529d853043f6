#pragma once
// Engine services that need a slice of every frame on the main thread (web
// request completions, finished background jobs, audio streaming) register
// here; the main loop calls FrameServices::pumpAll() once per frame, after the
// components' updates and before stepwise tasks are resumed.

#include <functional>
#include <string>

namespace engine {

class FrameServices {
public:
    using Pump = std::function<void()>;
    // Returns an id for remove(). Services are pumped in the order added.
    static int add(std::string name, Pump pump);
    static void remove(int id);
    static void pumpAll();
};

} // namespace engine
