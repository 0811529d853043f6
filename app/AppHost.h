#pragma once
// The engine's view of the application object: forwards the engine's
// first-frame, per-frame, after-frame, pause and quit calls to GameApp.

#include "engine/scene/Application.h"

namespace Tesra {

class AppHost final : public engine::Application {
public:
    void firstFrame() override;
    void frame() override;
    void lateFrame() override;
    void paused(bool isPaused) override;
    void lowMemory() override;
    void quit() override;
};

} // namespace Tesra
