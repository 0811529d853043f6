// The main loop: the order of a frame's parts, the application's
// notifications, tasks owned by objects.

#include "Fixtures.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/input/PointerEvents.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Graphic.h"
#include "engine/tasks/TaskRunner.h"
#include "engine/time/FrameServices.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace engine;

namespace {

using Log = std::vector<std::string>;

// The probes here and below hold a reference to the test's log, which must outlive them.
class Updater : public Component {
public:
    explicit Updater(Log& l) : _log(l) {}
    void update() override { _log.push_back("update"); }

private:
    Log& _log;
};

class Pressable : public Component, public IPointerDownHandler {
public:
    explicit Pressable(Log& l) : _log(l) {}
    void onPointerDown(const PointerEvent&) override { _log.push_back("input"); }

private:
    Log& _log;
};

// Draws nothing itself; its entry in the log shows when the engine gets to rendering.
class DrawProbe : public Graphic {
public:
    explicit DrawProbe(Log& l) : _log(l) {}
    void draw(Renderer&, const DrawEntry&) override { _log.push_back("render"); }

private:
    Log& _log;
};

struct App : Application {
    Log& log;
    explicit App(Log& l) : log(l) {}
    void firstFrame() override { log.push_back("first"); }
    void frame() override { log.push_back("frame"); }
    void lateFrame() override { log.push_back("late"); }
    void paused(bool p) override { log.push_back(p ? "paused" : "resumed"); }
    void lowMemory() override { log.push_back("lowMemory"); }
    void quit() override { log.push_back("quit"); }
};

// Never returns: it logs once, then waits for the next frame, until its owner's runner drops it.
// The coroutine keeps only a reference to the log, so the log must outlive the task.
Task ticker(Log& log) {
    for (;;) {
        log.push_back("task");
        co_await nextFrame();
    }
}

SDL_Event windowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

} // namespace

// Each part of a frame writes one word to a shared log, so comparing the log checks the order. The
// log is declared before the driver and so outlives the world's components.
TEST(EngineLoop, RunsTheFramePartsInOrder) {
    Log log;
    scene_test::Driver::Options o;
    o.renderEveryFrame = true;
    scene_test::Driver d(o);
    App app(log);
    d.setApp(&app);
    GameObject* root = d.world().create("Root");
    root->addComponent<Canvas>();
    GameObject* target = root->createChild("Target");
    // Zero insets stretch the target over the whole canvas, so the press at its centre, 540 by
    // 960, lands on it.
    target->rect().setInsets(0, 0, 0, 0);
    target->addComponent<DrawProbe>(log);
    target->addComponent<Pressable>(log);
    target->addComponent<Updater>(log);
    int pump = FrameServices::add("test", [&] { log.push_back("pump"); });
    target->tasks().start(ticker(log));
    // Drops whatever the setup has logged, so the comparison covers one frame only.
    log.clear();

    // This also runs a frame, the application's first, hence the single "first" before "frame".
    d.pointerDown({540, 960});
    EXPECT_EQ(log, (Log{"input", "update", "first", "frame", "pump", "task", "late", "render"}));
    log.clear();
    d.frame();
    EXPECT_EQ(log, (Log{"update", "frame", "pump", "task", "late", "render"}));

    // An inactive object's tasks wait; a destroyed object's tasks stop.
    log.clear();
    target->setActive(false);
    d.frame();
    // Update, task and render go with the object; the application and the frame service are not
    // tied to it and carry on.
    EXPECT_EQ(log, (Log{"frame", "pump", "late"}));
    target->setActive(true);
    TaskRunner& runner = target->tasks();
    // The waiting task was kept, not dropped. The runner belongs to the target, so it is read
    // before the destruction.
    EXPECT_EQ(runner.count(), 1u);
    d.world().destroy(target);
    // Gives the destruction a frame to take effect; what that frame logs is thrown away.
    d.frame();
    log.clear();
    d.frame();
    EXPECT_EQ(log, (Log{"frame", "pump", "late"}));
    // The service captures the local log by reference, so it must not stay registered after the
    // test.
    FrameServices::remove(pump);
}

TEST(EngineLoop, PauseLowMemoryAndQuitReachTheApplication) {
    Log log;
    scene_test::Driver d;
    App app(log);
    d.setApp(&app);
    Engine& e = d.engine();
    e.handleEvent(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    // Minimized and hidden arrive as a pair, but the application hears "paused" once, and a single
    // restore resumes it.
    e.handleEvent(windowEvent(SDL_WINDOWEVENT_HIDDEN));
    EXPECT_TRUE(e.paused());
    e.handleEvent(windowEvent(SDL_WINDOWEVENT_RESTORED));
    EXPECT_FALSE(e.paused());
    SDL_Event low{};
    low.type = SDL_APP_LOWMEMORY;
    e.handleEvent(low);
    EXPECT_FALSE(e.quitRequested());
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    e.handleEvent(quit);
    EXPECT_TRUE(e.quitRequested());
    // No "quit" here: the event only sets the request. The application is told when run() ends, as
    // the next test shows.
    EXPECT_EQ(log, (Log{"paused", "resumed", "lowMemory"}));

    // The window's back key is the engine's back key.
    SDL_Event esc{};
    esc.type = SDL_KEYDOWN;
    esc.key.keysym.sym = SDLK_ESCAPE;
    e.handleEvent(esc);
    d.frame();
    EXPECT_TRUE(d.input().backPressed());
}

TEST(EngineLoop, RunEndsWhenAskedToQuit) {
    Log log;
    scene_test::Driver d;
    struct Quitter : App {
        Engine* engine = nullptr;
        int frames = 0;
        using App::App;
        void frame() override {
            App::frame();
            // Quitting in the middle of the third frame does not cut it short: its "late" still
            // comes before "quit". Without this call run() would not return.
            if (++frames == 3) engine->quit();
        }
    } app(log);
    app.engine = &d.engine();
    d.engine().run(app);
    EXPECT_EQ(log, (Log{"first", "frame", "late", "frame", "late", "frame", "late", "quit"}));
}
