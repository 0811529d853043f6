#pragma once
// Drives a headless engine the way a player would, on a manual clock: advance
// frames or seconds, press, click and drag objects by path or points, read
// texts, active flags and animator parameters, take screenshots. Points are
// in reference coordinates (canvas units of the 1080×1920 reference layout);
// the driver turns them into window pixels and feeds them through the same
// input queue as the mouse, so hit-testing, canvas groups and masks apply.
// A scene warning (a missing object, animator parameter or tween target)
// fails the test.
//
//   engine::testing::Driver d;
//   d.world().loadScene("title");
//   d.frame();
//   d.click("TitleScreen/ImageSafeScreen/GameLayout/Body/ButtonLayout/PlayButton");
//   d.seconds(0.5);
//   EXPECT_EQ(d.text("Puzzle/Header/LevelText"), "Level 1");

#include "engine/scene/Engine.h"
#include "engine/time/Clock.h"
#include "tests/support/Wait.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Surface;

namespace engine {
class Animator;
class GameObject;
} // namespace engine

namespace engine::testing {

class Driver {
public:
    struct Options {
        int width = 540, height = 960;  // window pixels
        double fps = 60;
        bool renderEveryFrame = false;
    };
    Driver() : Driver(Options{}) {}
    explicit Driver(Options o);
    ~Driver();
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    Engine& engine() { return *_engine; }
    World& world() { return _engine->world(); }
    Input& input() { return _engine->input(); }
    ManualClock& clock() { return _clock; }
    void setApp(Application* app) { _engine->setApplication(app); }

    // --- time ---
    // n frames of 1/fps seconds each (the clock moves with them).
    void frame(int n = 1);
    // As many whole frames as cover `s` seconds.
    void seconds(double s);
    double frameTime() const { return 1.0 / _fps; }
    // Frames until `done` holds, for work on other threads (packaged-file
    // reads, the word list, sound decoding, jobs, web requests): however many
    // frames that takes, up to `limitSeconds` on the wall clock, then throws
    // WaitTimedOut naming `what`. Returns the frames run. Game time passes
    // with the frames, as many as the machine needs, so check what follows
    // the work after it is done (a further seconds() for an animation).
    long waitUntil(std::string_view what, const std::function<bool()>& done, double limitSeconds = kWaitLimitSeconds);

    // --- objects ---
    // World::find, throwing std::runtime_error naming the path when missing.
    GameObject& object(std::string_view path) const;
    bool exists(std::string_view path) const;
    // activeInHierarchy / activeSelf.
    bool active(std::string_view path) const;
    bool activeSelf(std::string_view path) const;
    // The text of the object's Text (or of its first descendant with one).
    std::string text(std::string_view path) const;
    Animator& animator(std::string_view path) const;
    std::string state(std::string_view path, int layer = 0) const;
    bool animBool(std::string_view path, std::string_view param) const;
    int animInt(std::string_view path, std::string_view param) const;
    float animFloat(std::string_view path, std::string_view param) const;
    bool animTrigger(std::string_view path, std::string_view param) const;

    // --- coordinates ---
    // Window pixels per reference unit (the first root canvas's scale).
    float canvasScale() const;
    Vec2 toWindow(Vec2 reference) const { return reference * canvasScale(); }
    Vec2 toReference(Vec2 window) const { return window / canvasScale(); }
    // The centre of an object's rectangle, in reference coordinates.
    Vec2 centerOf(std::string_view path);
    Vec2 centerOf(GameObject& object);
    // The object under a reference point, as the pointer would find it.
    GameObject* hitAt(Vec2 reference);

    // --- pointer and keys (each runs a frame after queuing its input) ---
    void pointerDown(Vec2 reference);
    void pointerMove(Vec2 reference);
    void pointerUp(Vec2 reference);
    // Press and release on the object's centre, one frame apart. Throws
    // std::runtime_error when the object is inactive or something else (a
    // popup, a blocking panel) would take the pointer there.
    void click(std::string_view path);
    // Down on the object's centre (same checks as click); release() lifts it.
    void press(std::string_view path);
    void release();
    // Down at the first point, through the others (in steps of at most
    // `stepLength` reference units, a frame each), up at the last.
    void drag(const std::vector<Vec2>& referencePoints, float stepLength = 40);
    void back();
    void type(std::string_view utf8);

    // --- scene warnings ---
    // Every scene warning (engine/scene/SceneWarnings.h) raised while the
    // driver exists fails the running test, unless the test says it expects
    // them; either way they are kept here.
    void expectSceneWarnings(bool on = true) { _warningsExpected = on; }
    const std::vector<std::string>& sceneWarnings() const { return _warnings; }

    // --- pictures ---
    void screenshot(const std::filesystem::path& png);
    // The colour of one window pixel of a freshly drawn frame.
    Color pixel(int x, int y);
    // The colour under a reference point.
    Color pixelAt(Vec2 reference);
    // How many window pixels of a freshly drawn frame, inside the reference
    // rectangle from `topLeft` to `bottomRight`, satisfy `match`.
    int countPixels(Vec2 topLeft, Vec2 bottomRight, const std::function<bool(Color)>& match);

private:
    Vec2 checkedCenter(std::string_view path, const char* action);
    ManualClock _clock;
    std::unique_ptr<ScopedClock> _scoped;
    std::unique_ptr<Engine> _engine;
    double _fps;
    Vec2 _pointer;
    std::vector<std::string> _warnings;
    bool _warningsExpected = false;
};

} // namespace engine::testing
