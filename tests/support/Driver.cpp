/*
 * Runs an engine in fixed time steps on a clock the driver owns, and turns object paths and
 * reference points into window input. Every time or input call ends in frame(), so a test sees the
 * world only between whole frames. Pointer actions by path go through checkedCenter(), which lays
 * the scene out, raycasts and refuses a covered or inactive target before anything is queued.
 * Coordinates are scaled in both directions by canvasScale(). Lookups that find nothing throw with
 * the path in the message.
 */
#include "tests/support/Driver.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/SceneWarnings.h"
#include "engine/scene/anim/Animator.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Text.h"
#include "engine/time/Time.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace engine::testing {

// A frame rate of zero or below falls back to 60, which keeps 1.0 / _fps finite. The scoped clock
// is installed before Time::reset() and before the engine is built, so both run with the manual
// clock in force.
Driver::Driver(Options o) : _fps(o.fps > 0 ? o.fps : 60) {
    _scoped = std::make_unique<ScopedClock>(_clock);
    Time::reset();
    EngineOptions eo;
    eo.headless = true;
    eo.width = o.width;
    eo.height = o.height;
    eo.targetFrameRate = _fps;
    eo.renderEveryFrame = o.renderEveryFrame;
    _engine = std::make_unique<Engine>(eo);
    // The sink holds a raw `this`, so it must be cleared before the driver's members go away.
    // Messages are stored even when they are expected, so a test can check them through
    // sceneWarnings().
    setSceneWarningSink([this](std::string_view message) {
        _warnings.emplace_back(message);
        if (!_warningsExpected) ADD_FAILURE() << "scene warning: " << message;
    });
}

Driver::~Driver() {
    // The engine goes first, while the sink, _warnings and the manual clock still exist for
    // anything it does on shutdown. Left to member order, _warnings would be destroyed before
    // _engine.
    _engine.reset();
    setSceneWarningSink({});
    _scoped.reset();
}

void Driver::frame(int n) {
    for (int i = 0; i < n; ++i) {
        // Clock and engine move by the same amount, the clock first, so code that reads the clock
        // during the step sees the new frame's time.
        _clock.advance(1.0 / _fps);
        _engine->step(1.0 / _fps);
    }
}

// Rounds up to whole frames. The small subtraction stops a product that lands a hair above a whole
// number from costing an extra frame: at 60 fps, 0.5 s gives 30 frames and 0.51 s (30.6) gives 31.
void Driver::seconds(double s) { frame(static_cast<int>(std::ceil(s * _fps - 1e-6))); }

// The full qualification is needed because the member's name hides the free function. That
// function gets frame() as its way to make progress between checks.
long Driver::waitUntil(std::string_view what, const std::function<bool()>& done, double limitSeconds) {
    return engine::testing::waitUntil(what, done, [this] { frame(); }, limitSeconds);
}

GameObject& Driver::object(std::string_view path) const {
    if (GameObject* o = _engine->world().find(path)) return *o;
    throw std::runtime_error("no scene object at '" + std::string(path) + "'");
}

bool Driver::exists(std::string_view path) const { return _engine->world().find(path) != nullptr; }
bool Driver::active(std::string_view path) const { return object(path).activeInHierarchy(); }
bool Driver::activeSelf(std::string_view path) const { return object(path).activeSelf(); }

std::string Driver::text(std::string_view path) const {
    GameObject& o = object(path);
    Text* t = o.getComponent<Text>();
    // A Text on the object itself wins; the descendants are searched only when it has none.
    if (!t) t = o.getComponentInChildren<Text>(true);
    if (!t) throw std::runtime_error("no text at or below '" + std::string(path) + "'");
    return t->text();
}

Animator& Driver::animator(std::string_view path) const {
    GameObject& o = object(path);
    if (auto* a = o.getComponent<Animator>()) return *a;
    throw std::runtime_error("no animator on '" + std::string(path) + "'");
}

std::string Driver::state(std::string_view path, int layer) const { return animator(path).currentState(layer); }
bool Driver::animBool(std::string_view path, std::string_view p) const { return animator(path).getBool(p); }
int Driver::animInt(std::string_view path, std::string_view p) const { return animator(path).getInt(p); }
float Driver::animFloat(std::string_view path, std::string_view p) const { return animator(path).getFloat(p); }
bool Driver::animTrigger(std::string_view path, std::string_view p) const { return animator(path).isTriggerSet(p); }

// Looked up afresh on each call, so it follows scene changes. Live scene roots are tried first,
// then persistent roots, and with no canvas at all the 1080×1920 reference layout is assumed.
float Driver::canvasScale() const {
    for (auto& r : _engine->world().sceneRoots())
        if (auto* c = r->getComponent<Canvas>(); c && !r->destroyed())
            return Canvas::scaleFor(c->referenceResolution(), _engine->screenSize());
    for (auto& r : _engine->world().persistentRoots())
        if (auto* c = r->getComponent<Canvas>())
            return Canvas::scaleFor(c->referenceResolution(), _engine->screenSize());
    return Canvas::scaleFor({1080, 1920}, _engine->screenSize());
}

Vec2 Driver::centerOf(std::string_view path) { return centerOf(object(path)); }

Vec2 Driver::centerOf(GameObject& o) {
    // Positions may have changed since the last frame, so layout is brought up to date before the
    // rectangle is read.
    _engine->world().updateLayout();
    return toReference(o.rect().localToWorld(o.rect().rect().center()));
}

GameObject* Driver::hitAt(Vec2 ref) {
    _engine->world().updateLayout();
    return EventSystem::raycast(_engine->world(), toWindow(ref));
}

// Gives the centre only if a pointer there would reach the object. The hit may be a descendant,
// such as a label inside a button; a hit elsewhere is reported with the path of what took it.
Vec2 Driver::checkedCenter(std::string_view path, const char* action) {
    GameObject& o = object(path);
    if (!o.activeInHierarchy())
        throw std::runtime_error(std::string("cannot ") + action + " '" + std::string(path) + "': it is not active");
    Vec2 c = centerOf(path);
    GameObject* hit = hitAt(c);
    if (!hit)
        throw std::runtime_error(std::string("cannot ") + action + " '" + std::string(path) +
                                 "': nothing takes the pointer at its centre");
    if (!hit->isChildOf(&o))
        throw std::runtime_error(std::string("cannot ") + action + " '" + std::string(path) + "': the pointer lands on '" +
                                 hit->path() + "'");
    return c;
}

void Driver::pointerDown(Vec2 ref) {
    // Remembered so that release() can lift the pointer where it last was.
    _pointer = ref;
    _engine->input().pointerDown(toWindow(ref));
    frame();
}

void Driver::pointerMove(Vec2 ref) {
    _pointer = ref;
    _engine->input().pointerMove(toWindow(ref));
    frame();
}

void Driver::pointerUp(Vec2 ref) {
    _pointer = ref;
    _engine->input().pointerUp(toWindow(ref));
    frame();
}

void Driver::click(std::string_view path) {
    // The centre is taken once, so the release lands on the same point even if the object moves
    // during the frame in between.
    Vec2 c = checkedCenter(path, "click");
    pointerDown(c);
    pointerUp(c);
}

void Driver::press(std::string_view path) { pointerDown(checkedCenter(path, "press")); }
void Driver::release() { pointerUp(_pointer); }

void Driver::drag(const std::vector<Vec2>& pts, float stepLength) {
    if (pts.empty()) return;
    pointerDown(pts[0]);
    Vec2 at = pts[0];
    for (size_t i = 1; i < pts.size(); ++i) {
        Vec2 to = pts[i];
        float len = (to - at).length();
        // At least one step is made, so a repeated point still costs one move and one frame. A
        // length of 100 with stepLength 40 gives ceil(2.5) = 3 moves of about 33 units. Step
        // lengths below 1 count as 1, which also avoids dividing by zero.
        int steps = std::max(1, static_cast<int>(std::ceil(len / std::max(1.f, stepLength))));
        for (int s = 1; s <= steps; ++s) pointerMove(Vec2::lerp(at, to, static_cast<float>(s) / steps));
        at = to;
    }
    pointerUp(at);
}

void Driver::back() {
    _engine->input().keyDown(Key::Back);
    frame();
}

void Driver::type(std::string_view utf8) {
    _engine->input().text(utf8);
    frame();
}

void Driver::screenshot(const std::filesystem::path& png) { _engine->screenshot(png); }

namespace {

// Expects 32-bit pixels with alpha in the top byte, then red, green and blue: 0xFF336699 becomes
// 0.2, 0.4, 0.6 with alpha 1. The pitch is in bytes and may include padding, so rows are found
// through it and not through the width.
Color colorAt(const SDL_Surface* s, int x, int y) {
    uint32_t v = static_cast<const uint32_t*>(s->pixels)[static_cast<size_t>(y) * (static_cast<size_t>(s->pitch) / 4) +
                                                         static_cast<size_t>(x)];
    return {((v >> 16) & 255) / 255.f, ((v >> 8) & 255) / 255.f, (v & 255) / 255.f, ((v >> 24) & 255) / 255.f};
}

} // namespace

Color Driver::pixel(int x, int y) {
    SDL_Surface* s = _engine->capture();
    // The captured surface belongs to the caller, so it is freed on the throwing path too.
    if (x < 0 || y < 0 || x >= s->w || y >= s->h) {
        SDL_FreeSurface(s);
        throw std::out_of_range("pixel outside the window");
    }
    Color c = colorAt(s, x, y);
    SDL_FreeSurface(s);
    return c;
}

int Driver::countPixels(Vec2 topLeft, Vec2 bottomRight, const std::function<bool(Color)>& match) {
    const Vec2 a = toWindow(topLeft), b = toWindow(bottomRight);
    SDL_Surface* s = _engine->capture();
    // The left and top edges round down and the right and bottom edges round up, so partly covered
    // pixels count: x from 10.4 to 12.2 covers columns 10, 11 and 12. Clamping to the surface
    // makes a rectangle wholly outside it count 0.
    const int x0 = std::max(0, static_cast<int>(a.x)), y0 = std::max(0, static_cast<int>(a.y));
    const int x1 = std::min(s->w, static_cast<int>(std::ceil(b.x))), y1 = std::min(s->h, static_cast<int>(std::ceil(b.y)));
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) n += match(colorAt(s, x, y));
    SDL_FreeSurface(s);
    return n;
}

Color Driver::pixelAt(Vec2 ref) {
    Vec2 w = toWindow(ref);
    // Fractions are cut off, so window x 10.9 reads column 10.
    return pixel(static_cast<int>(w.x), static_cast<int>(w.y));
}

} // namespace engine::testing
