#pragma once
// The main loop: a window (or, headless, an off-screen surface), the world of
// scene objects, input, and the renderer.
//
// Headless engines open no window and need no display: they draw with SDL's
// software renderer into a surface, and only when a screenshot is asked for
// (unless renderEveryFrame). The test driver and `--headless` runs use step()
// with a delta of their choosing.

#include "engine/scene/Application.h"
#include "engine/scene/Math.h"
#include "engine/scene/World.h"
#include "engine/scene/input/EventSystem.h"
#include "engine/scene/input/Input.h"

#include <filesystem>
#include <memory>
#include <string>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Surface;
union SDL_Event;

namespace engine {

class Renderer;

struct EngineOptions {
    bool headless = false;
    int width = 540;    // window (or surface) size in pixels: phone-shaped portrait
    int height = 960;
    std::string title = "Tesra";
    std::string icon;  // SVG artwork below the assets folder for the window's icon; none when empty
    double targetFrameRate = 60;
    bool resizable = true;
    bool softwareRenderer = false;  // a window drawn without the GPU
    bool renderEveryFrame = false;  // headless: draw every frame anyway (benchmarks)
};

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    World& world() { return *_world; }
    Input& input() { return _input; }
    EventSystem& events() { return _events; }
    Renderer& renderer() { return *_renderer; }
    bool headless() const { return _options.headless; }

    // Runs frames at the target frame rate until quit; then calls app.quit().
    // While the window is minimised no frames run.
    void run(Application& app);
    // The application step() calls (run() sets it too).
    void setApplication(Application* app) { _app = app; }
    // Runs exactly one frame of `dt` seconds.
    void step(double dt);
    // Asks the loop to end after the current frame.
    void quit() { _quit = true; }
    bool quitRequested() const { return _quit; }
    bool paused() const { return _paused; }

    double targetFrameRate() const { return _options.targetFrameRate; }
    void setTargetFrameRate(double fps) { _options.targetFrameRate = fps > 0 ? fps : 60; }

    // Drawable size in pixels.
    Vec2 screenSize() const;
    void setWindowSize(int width, int height);
    // Pixels of the window covered by notches or system bars (none on a
    // desktop; tests use it to check that layouts respect the safe area).
    void setSafeAreaInsets(float left, float top, float right, float bottom);

    // Lays out and draws the current state now; the pixels as a new ARGB8888
    // surface (the caller frees it with SDL_FreeSurface).
    SDL_Surface* capture();
    // capture() saved as PNG. Throws std::runtime_error naming the file.
    void screenshot(const std::filesystem::path& png);
    // Layout and drawing only (no present), as step() does at its end.
    void render();

    // A platform event, as the window's event loop delivers it (tests use it
    // to simulate minimising, closing, low memory).
    void handleEvent(const SDL_Event& e);

    unsigned long long frameCount() const { return _frames; }

private:
    void createTarget(int w, int h);
    void setWindowIcon();
    void destroyTarget();
    void setPaused(bool p);
    void pollEvents();
    Vec2 toPixels(float x, float y) const;
    void updateScreen();

    EngineOptions _options;
    SDL_Window* _window = nullptr;
    SDL_Renderer* _sdlRenderer = nullptr;
    SDL_Surface* _surface = nullptr;  // headless target
    std::unique_ptr<Renderer> _renderer;
    std::unique_ptr<World> _world;
    Input _input;
    EventSystem _events;
    Application* _app = nullptr;
    bool _firstFrameDone = false;
    bool _quit = false;
    bool _paused = false;
    bool _videoInit = false;
    long long _finger = -1;
    float _insets[4] = {0, 0, 0, 0};
    unsigned long long _frames = 0;
};

} // namespace engine
