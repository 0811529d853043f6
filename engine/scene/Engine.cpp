/*
 * Owns the window or off-screen surface, its renderer and the world, and drives them frame by
 * frame. run() computes each frame's delta and paces the loop, while step() does one frame's work:
 * platform events become input, the world and the application update, then layout and drawing
 * follow. Events reach the rest through handleEvent(), which feeds _input, toggles the pause state
 * or asks the loop to end. The renderer must exist before the world is given its screen size, and
 * the world is torn down before the renderer.
 */
#include "engine/scene/Engine.h"

#include "engine/gfx/Svg.h"
#include "engine/scene/render/Renderer.h"
#include "engine/storage/Storage.h"
#include "engine/time/Clock.h"
#include "engine/time/FrameServices.h"
#include "engine/time/Time.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

namespace engine {

namespace {
// An OpenGL renderer whose driver rasterises on the CPU (Mesa's llvmpipe,
// softpipe or swrast).
bool rasterisesOnCpu(SDL_Renderer* r) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(r, &info) != 0 || !info.name) return false;
    std::string name = info.name;
    if (name != "opengl" && name != "opengles2") return false;
    using GetString = const unsigned char* (*)(unsigned);
    // Looked up through SDL at run time, so this code needs no OpenGL header or link dependency.
    // The lookup and the call rely on the context of the renderer just created being current.
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    const unsigned char* s = getString(0x1F01);  // GL_RENDERER
    if (!s) return false;
    std::string gl = reinterpret_cast<const char*>(s);
    for (const char* cpu : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (gl.find(cpu) != std::string::npos) return true;
    return false;
}
} // namespace

Engine::Engine(EngineOptions options) : _options(std::move(options)) {
    if (_options.width <= 0 || _options.height <= 0) throw std::invalid_argument("window size must be positive");
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
    if (!_options.headless) {
        // Stops SDL from making touch events out of mouse input, which would otherwise reach the
        // finger cases in handleEvent() as a second press.
        SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            throw std::runtime_error(std::string("cannot start the video system: ") + SDL_GetError());
        _videoInit = true;
    }
    // A constructor that throws never gets its destructor run, so the video subsystem has to be
    // shut down here before the error goes on.
    try {
        createTarget(_options.width, _options.height);
    } catch (...) {
        if (_videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        throw;
    }
    // Comes after createTarget() because updateScreen() asks the renderer for the output size and
    // hands it to the world.
    _world = std::make_unique<World>(this);
    updateScreen();
}

Engine::~Engine() {
    _world.reset();  // components go before the textures they drew with
    destroyTarget();
    if (_videoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// Makes the drawing target for the current mode: headless draws into a memory surface, otherwise a
// window is opened. Expects the target members to be null, as destroyTarget() leaves them. Throws
// when no renderer can be made.
void Engine::createTarget(int w, int h) {
    if (_options.headless) {
        _surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!_surface) throw std::runtime_error(std::string("cannot make the off-screen surface: ") + SDL_GetError());
        // The software renderer draws straight into _surface, so the surface has to outlive it.
        _sdlRenderer = SDL_CreateSoftwareRenderer(_surface);
        if (!_sdlRenderer) throw std::runtime_error(std::string("cannot make the software renderer: ") + SDL_GetError());
    } else {
        Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | (_options.resizable ? SDL_WINDOW_RESIZABLE : 0);
        _window = SDL_CreateWindow(_options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
        if (!_window) throw std::runtime_error(std::string("cannot open the window: ") + SDL_GetError());
        SDL_SetWindowMinimumSize(_window, 180, 320);
        setWindowIcon();
        if (!_options.softwareRenderer)
            _sdlRenderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        // A render driver chosen through SDL's hint is respected: then the renderer is kept even
        // if it rasterises on the CPU.
        if (_sdlRenderer && !SDL_GetHint(SDL_HINT_RENDER_DRIVER) && rasterisesOnCpu(_sdlRenderer)) {
            // OpenGL on the CPU (a virtual display, no GPU driver) spends far
            // more than SDL's own software renderer on the same frames.
            SDL_DestroyRenderer(_sdlRenderer);
            _sdlRenderer = nullptr;
        }
        // Reached in three cases: software rendering was requested, the accelerated renderer could
        // not be created, or it was dropped just above.
        if (!_sdlRenderer) {
            // Drawn on the CPU: the window's pixels go straight to the display,
            // not through OpenGL.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            _sdlRenderer = SDL_CreateRenderer(_window, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!_sdlRenderer) throw std::runtime_error(std::string("cannot make a renderer: ") + SDL_GetError());
    }
    _renderer = std::make_unique<Renderer>(_sdlRenderer, _window ? SDL_GetWindowPixelFormat(_window) : _surface->format->format);
    // A window's frames never wait for artwork to be rasterised; headless
    // runs draw the same pixels on any machine (benchmarks may turn it on).
    _renderer->setBackgroundRasters(_window != nullptr);
}

void Engine::setWindowIcon() {
    if (_options.icon.empty() || !_window) return;
    try {
        gfx::Pixels px = gfx::renderSvgFile(Storage::assetsDir() / _options.icon, 128, 128);
        // The surface borrows px's memory instead of copying it, so px must live until the surface
        // is freed. The pitch is four bytes per pixel, 512 for a row of 128.
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.argb.data(), px.width, px.height, 32, px.width * 4,
                                                            SDL_PIXELFORMAT_ARGB8888);
        if (!s) return;
        SDL_SetWindowIcon(_window, s);  // SDL keeps its own copy
        SDL_FreeSurface(s);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "no window icon: %s\n", e.what());
    }
}

// Releases in reverse order of creation, since the renderers depend on the window or surface.
// Nulling the pointers lets createTarget() run again, as a headless resize does, and makes a
// repeated call harmless.
void Engine::destroyTarget() {
    _renderer.reset();
    if (_sdlRenderer) SDL_DestroyRenderer(_sdlRenderer);
    _sdlRenderer = nullptr;
    if (_window) SDL_DestroyWindow(_window);
    _window = nullptr;
    if (_surface) SDL_FreeSurface(_surface);
    _surface = nullptr;
}

Vec2 Engine::screenSize() const { return _renderer->outputSize(); }

void Engine::setWindowSize(int w, int h) {
    if (w <= 0 || h <= 0) throw std::invalid_argument("window size must be positive");
    // A memory surface has a fixed size, so headless mode rebuilds the whole target, renderer
    // included; a window is resized in place.
    if (_options.headless) {
        destroyTarget();
        createTarget(w, h);
    } else {
        SDL_SetWindowSize(_window, w, h);
    }
    updateScreen();
}

void Engine::setSafeAreaInsets(float l, float t, float r, float b) {
    _insets[0] = l, _insets[1] = t, _insets[2] = r, _insets[3] = b;
    updateScreen();
}

void Engine::updateScreen() {
    Vec2 s = screenSize();
    // With a 1080 by 1920 screen and insets of 80 at the top and 40 at the bottom, the safe area
    // starts at y 80 and is 1800 high. Insets larger than the screen give a size of zero, not a
    // negative one.
    Rect safe{_insets[0], _insets[1], std::max(0.f, s.x - _insets[0] - _insets[2]),
              std::max(0.f, s.y - _insets[1] - _insets[3])};
    _world->setScreen(s, safe);
}

void Engine::setPaused(bool p) {
    // Minimising can bring both a minimised and a hidden event; the application hears only of real
    // changes.
    if (_paused == p) return;
    _paused = p;
    if (_app) _app->paused(p);
}

// Maps window units, in which SDL reports the mouse, to output pixels, which differ on
// high-density displays. In a window 400 units wide with 800 pixels of output, x 100 becomes 200.
// Headless input is already in pixels.
Vec2 Engine::toPixels(float x, float y) const {
    if (!_window) return {x, y};
    int ww = 1, wh = 1;
    SDL_GetWindowSize(_window, &ww, &wh);
    Vec2 px = screenSize();
    return {x * px.x / static_cast<float>(std::max(1, ww)), y * px.y / static_cast<float>(std::max(1, wh))};
}

void Engine::handleEvent(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT: _quit = true; break;
    case SDL_WINDOWEVENT:
        switch (e.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN: setPaused(true); break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED: setPaused(false); break;
        case SDL_WINDOWEVENT_CLOSE: _quit = true; break;
        default: break;
        }
        // A second switch, because restored, shown and maximised events need both the pause change
        // above and a full redraw.
        switch (e.window.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
            // The window's pixels may be gone: the next frame draws in full.
            if (_renderer) _renderer->invalidate();
            break;
        default: break;
        }
        break;
    case SDL_APP_WILLENTERBACKGROUND: setPaused(true); break;
    case SDL_APP_DIDENTERFOREGROUND: setPaused(false); break;
    case SDL_APP_LOWMEMORY:
        if (_renderer) _renderer->clearTextures();
        if (_app) _app->lowMemory();
        break;
    case SDL_MOUSEBUTTONDOWN:
        // Mouse events that SDL synthesises from touches are skipped, since the finger cases below
        // already handle those touches.
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            _input.pointerDown(toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
            _input.pointerUp(toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        break;
    case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID)
            _input.pointerMove(toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        break;
    case SDL_MOUSEWHEEL: {
        int mx = 0, my = 0;
        // The wheel event supplies only the amounts here; the place to scroll is wherever the
        // mouse is now.
        SDL_GetMouseState(&mx, &my);
        _input.scroll(toPixels(static_cast<float>(mx), static_cast<float>(my)),
                      {static_cast<float>(e.wheel.x), static_cast<float>(e.wheel.y)});
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // One finger drives the pointer; further fingers are ignored.
        long long id = static_cast<long long>(e.tfinger.fingerId);
        // SDL gives finger positions as fractions of the window, so 0.5 across an output 1080 wide
        // is pixel 540. toPixels() would be the wrong conversion.
        Vec2 px = screenSize();
        Vec2 p{e.tfinger.x * px.x, e.tfinger.y * px.y};
        if (e.type == SDL_FINGERDOWN && _finger < 0) {
            _finger = id;
            _input.pointerDown(p, true);
        } else if (e.type == SDL_FINGERMOTION && id == _finger) {
            _input.pointerMove(p, true);
        } else if (e.type == SDL_FINGERUP && id == _finger) {
            _finger = -1;
            _input.pointerUp(p, true);
        }
        break;
    }
    case SDL_KEYDOWN: {
        SDL_Keycode k = e.key.keysym.sym;
        if (k == SDLK_ESCAPE || k == SDLK_AC_BACK) {
            // Auto-repeat is dropped for Back alone, so holding the key goes back once; the other
            // keys do repeat.
            if (!e.key.repeat) _input.keyDown(Key::Back);
        } else if (k == SDLK_RETURN || k == SDLK_KP_ENTER) _input.keyDown(Key::Enter);
        else if (k == SDLK_BACKSPACE) _input.keyDown(Key::Backspace);
        else if (k == SDLK_LEFT) _input.keyDown(Key::Left);
        else if (k == SDLK_RIGHT) _input.keyDown(Key::Right);
        else if (k == SDLK_UP) _input.keyDown(Key::Up);
        else if (k == SDLK_DOWN) _input.keyDown(Key::Down);
        else if (k == SDLK_SPACE) _input.keyDown(Key::Space);
        else if (k == SDLK_TAB) _input.keyDown(Key::Tab);
        break;
    }
    case SDL_TEXTINPUT: _input.text(e.text.text); break;
    default: break;
    }
}

void Engine::pollEvents() {
    if (!_videoInit) return;
    SDL_Event e;
    while (SDL_PollEvent(&e)) handleEvent(e);
}

void Engine::step(double dt) {
    Time::beginFrame(dt);
    ++_frames;
    pollEvents();
    // Events may have resized the window, and input and components should see the new size. It is
    // repeated before layout because the game's own code can change the size or insets during the
    // frame.
    updateScreen();
    _events.process(*_world, _input);
    _world->updateComponents();
    if (_app) {
        if (!_firstFrameDone) {
            // Set before the call, so firstFrame() is not run a second time even if it throws.
            _firstFrameDone = true;
            _app->firstFrame();
        }
        _app->frame();
    }
    // Runs before the tasks are resumed, so a task waiting for a web answer delivered here can go
    // on in the same frame.
    FrameServices::pumpAll();
    _world->resumeTasks();
    if (_app) _app->lateFrame();
    // Destroyed objects are removed before layout, so they take no part in this frame's picture.
    _world->processDestroyed();
    updateScreen();
    _world->updateLayout();
    bool draw = _options.headless ? _options.renderEveryFrame : !_paused;
    // A frame that looks like the last one is neither drawn nor presented.
    if (draw && _renderer->render(*_world) && _window) SDL_RenderPresent(_sdlRenderer);
}

// Refreshes screen size and layout first, so changes made since the last step() show up. It draws
// even while paused and presents nothing.
void Engine::render() {
    updateScreen();
    _world->updateLayout();
    _renderer->render(*_world, true);
}

// The caller owns the returned surface and must free it with SDL_FreeSurface, as screenshot()
// does.
SDL_Surface* Engine::capture() {
    render();
    SDL_Surface* s = _renderer->readPixels();
    if (!s) throw std::runtime_error(std::string("cannot read the frame's pixels: ") + SDL_GetError());
    return s;
}

void Engine::screenshot(const std::filesystem::path& png) {
    SDL_Surface* s = capture();
    int rc = IMG_SavePNG(s, png.string().c_str());
    // Freed before the result is checked, so a failed save does not leak the surface.
    SDL_FreeSurface(s);
    if (rc != 0) throw std::runtime_error("cannot write screenshot " + png.string() + ": " + IMG_GetError());
}

namespace {
// Sleeps until `t`; only the last fraction of a millisecond, where a sleep
// could overshoot, is spent checking the clock.
void waitUntil(std::chrono::steady_clock::time_point t) {
    using Real = std::chrono::steady_clock;
    constexpr auto spin = std::chrono::microseconds(200);
    if (t - Real::now() > spin) std::this_thread::sleep_until(t - spin);
    while (Real::now() < t) std::this_thread::yield();
}
} // namespace

void Engine::run(Application& app) {
    _app = &app;
    Clock& clock = Clock::current();
    double last = clock.monotonic();
    using Real = std::chrono::steady_clock;
    auto next = Real::now();
    while (!_quit) {
        // Only with real window events can something end the pause, so a headless run keeps
        // stepping even when paused.
        if (_paused && _videoInit) {
            // Minimised: wait for the window to come back, without frames.
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, 200)) handleEvent(e);
            // Both time bases restart while waiting, so the time spent minimised enters neither
            // the next delta nor the pacing.
            last = clock.monotonic();
            next = Real::now();
            continue;
        }
        // The frame's delta comes from the engine's clock (tests may install
        // their own); the pacing is real time, one frame period after the
        // last frame's start, so the rate holds on average.
        double now = clock.monotonic();
        // A two-second stall counts as a third of a second, and a clock that steps backwards gives
        // zero, so updates never see a negative or huge delta.
        double dt = std::clamp(now - last, 0.0, 1.0 / 3.0);
        last = now;
        step(dt);
        auto period = std::chrono::duration_cast<Real::duration>(std::chrono::duration<double>(1.0 / _options.targetFrameRate));
        next += period;
        auto after = Real::now();
        // At 60 frames per second, with next at 100 ms, finishing at 105 leaves the schedule alone
        // and the following frame makes up the delay. Finishing at 130 is past 116.7, so the
        // schedule restarts from 130.
        if (next + period < after) next = after;  // a long frame: no burst of frames to catch up
        waitUntil(next);
    }
    app.quit();
}

} // namespace engine
