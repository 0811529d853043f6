// Animators (parameters, transitions, tracks, callbacks, markers, layers),
// code tweens and easing curves.

#include "Fixtures.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/anim/Animator.h"
#include "engine/scene/anim/Easing.h"
#include "engine/scene/anim/ParticleEmitter.h"
#include "engine/scene/anim/Tweener.h"
#include "engine/scene/ui/CanvasGroup.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace engine;

namespace {

// Loads the "animator" layout and records the callbacks of four states and one marker in a single
// log, so a test can check their order as well as their number. The callbacks are hooked up before
// the first frame, which is why "enter Loading" is caught. They capture this, so a Screens must
// stay where it was built.
struct Screens {
    scene_test::Driver d;
    Animator* a;
    GameObject* panel;
    std::vector<std::string> log;
    Screens() {
        d.world().loadScene(scene_test::layout("animator"));
        a = &d.animator("CanvasMgr");
        panel = &d.object("CanvasMgr/Panel");
        for (const char* s : {"Loading", "Title", "Puzzle", "Results"}) {
            std::string n = s;
            a->onEnter(s, [this, n] { log.push_back("enter " + n); });
            a->onExit(s, [this, n] { log.push_back("exit " + n); });
            a->onFinished(s, [this, n] { log.push_back("finished " + n); });
        }
        a->onMarker("Half", [this] { log.push_back("marker Half"); });
    }
    float alpha() { return panel->getComponent<CanvasGroup>()->alpha(); }
};

} // namespace

// The sections build on each other: the state left by one (Loading, Title, Puzzle, Results, Title
// again) is the start of the next, so they can't be reordered or run alone.
TEST(Animator, TransitionsOnParametersAndAtTheEndOfStates) {
    Screens s;
    s.d.frame();
    EXPECT_EQ(s.a->currentState(), "Loading");
    // Finishing is not leaving: Loading has run out, but stays current until a transition's
    // conditions hold.
    EXPECT_EQ(s.log, (std::vector<std::string>{"enter Loading", "finished Loading"}));

    // A float condition.
    s.a->setFloat("Progress", 0.5f);
    s.d.frame();
    EXPECT_EQ(s.a->currentState(), "Loading");
    s.a->setFloat("Progress", 1);
    s.d.frame();
    EXPECT_EQ(s.a->currentState(), "Title");

    // Tracks follow the state's time; markers fire once when passed.
    s.log.clear();
    s.d.frame(13);  // 14 frames of 1/60 s in the state, the entry frame included
    // 14 frames are 0.233 s of a 0.5 s fade, so alpha is about 0.467. The marker is still ahead;
    // two more frames, at 0.267 s, pass it.
    EXPECT_NEAR(s.alpha(), 14 / 60.f / 0.5f, 1e-3);
    EXPECT_TRUE(s.log.empty());
    s.d.frame(2);
    EXPECT_EQ(s.log, std::vector<std::string>{"marker Half"});
    s.d.seconds(1);
    EXPECT_FLOAT_EQ(s.alpha(), 1);
    EXPECT_EQ(s.log, (std::vector<std::string>{"marker Half", "finished Title"}));

    // A trigger waits, set, until the rest of its transition's conditions hold.
    s.a->setTrigger("LoadPuzzle");
    s.d.frame(3);
    EXPECT_EQ(s.a->currentState(), "Title");
    EXPECT_TRUE(s.a->isTriggerSet("LoadPuzzle"));
    s.a->setInt("PuzzleType", 0);
    s.d.frame();
    EXPECT_EQ(s.a->currentState(), "Puzzle");
    EXPECT_FALSE(s.a->isTriggerSet("LoadPuzzle")) << "used by the transition";

    // A track whose first key is null starts from the current value.
    s.panel->rect().anchoredPosition = {20, 0};
    // Playing the current state starts it again, and the track picks up the 20 set just above.
    // After 30 frames it is halfway from 20 to 100, at 60.
    s.a->play("Puzzle");
    s.d.frame(30);
    EXPECT_NEAR(s.panel->rect().anchoredPosition.x, 20 + 80 * 0.5, 0.01);

    // An atEnd transition waits for the state to finish even when its
    // condition already holds.
    s.log.clear();
    // Puzzle is 0.5 s into its one second here, so the next frame is too early for the transition
    // and the half second after it is enough.
    s.a->setBool("PuzzleComplete", true);
    s.d.frame();
    EXPECT_EQ(s.a->currentState(), "Puzzle");
    s.d.seconds(0.5);
    EXPECT_EQ(s.a->currentState(), "Results");
    EXPECT_NEAR(s.panel->rect().anchoredPosition.x, 100, 1e-3);
    EXPECT_FALSE(s.d.activeSelf("CanvasMgr/Panel/Badge"));
    s.d.seconds(0.25);
    EXPECT_TRUE(s.d.activeSelf("CanvasMgr/Panel/Badge")) << "an active track steps at its key";
    s.d.seconds(0.25);
    EXPECT_EQ(s.a->currentState(), "Title") << "\"next\" after the state's end";
    EXPECT_FLOAT_EQ(s.panel->rect().scale.x, 2);
    // A state's "finished" comes before its "exit", and that before the next state's "enter".
    // Title has only just been entered, so it has no "finished" yet.
    EXPECT_EQ(s.log, (std::vector<std::string>{"finished Puzzle", "exit Puzzle", "enter Results", "finished Results",
                                               "exit Results", "enter Title"}));
}

// Pop and Off live in layer 1, while Loading holds layer 0 throughout the first half.
TEST(Animator, LayersLoopsAndRestartsByTrigger) {
    Screens s;
    s.d.frame();
    GameObject& bonus = s.d.object("CanvasMgr/Bonus");
    EXPECT_EQ(s.a->currentState(1), "Off");
    s.a->setTrigger("Pop");
    s.d.frame();
    EXPECT_EQ(s.a->currentState(1), "Pop");
    EXPECT_EQ(s.a->currentState(0), "Loading") << "layers run side by side";
    s.d.seconds(0.1);
    // The rotation has to be well past 10 here, or the check after the second trigger would not
    // prove a restart.
    EXPECT_GT(bonus.rect().rotation, 40);
    // A trigger restarts the state from any state; a held bool would not.
    s.a->setTrigger("Pop");
    s.d.frame();
    EXPECT_LT(bonus.rect().rotation, 10);
    s.d.seconds(0.3);
    EXPECT_EQ(s.a->currentState(1), "Off");

    int beats = 0, loops = 0;
    std::vector<double> times;
    s.a->onMarker("Beat", [&] { ++beats; });
    s.a->onFinished("Pulse", [&] { ++loops; });
    s.a->onUpdate("Pulse", [&](double t) { times.push_back(t); });
    // One loop lasts 0.5 s, so 1.2 s holds two full loops, each reporting "finished" at its end,
    // and 0.2 s of a third, which is enough for the third beat.
    s.a->play("Pulse");
    s.d.seconds(1.2);
    EXPECT_EQ(beats, 3);  // at 0.1, 0.6 and 1.1
    EXPECT_EQ(loops, 2);
    ASSERT_FALSE(times.empty());
    // The first update reports one frame's time, not zero.
    EXPECT_NEAR(times.front(), s.d.frameTime(), 1e-9);
}

TEST(Animator, RejectsUnknownParametersAndStates) {
    Screens s;
    try {
        // Caught by hand rather than with EXPECT_THROW because the message matters too: it must
        // name both the animator's object and the misspelt parameter.
        s.a->setBool("PuzzleCompleted", true);
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
        std::string m = e.what();
        EXPECT_NE(m.find("'CanvasMgr'"), std::string::npos) << m;
        EXPECT_NE(m.find("'PuzzleCompleted'"), std::string::npos) << m;
    }
    EXPECT_THROW(s.a->setBool("PuzzleType", true), std::invalid_argument) << "an int parameter";
    EXPECT_THROW(s.a->getFloat("Pop"), std::invalid_argument);
    EXPECT_THROW(s.a->play("Nowhere"), std::invalid_argument);
    EXPECT_TRUE(s.a->hasParameter("PuzzleType"));
    // Still the starting value: the rejected setBool left it alone.
    EXPECT_EQ(s.a->getInt("PuzzleType"), -1);
}

TEST(Tweens, MoveAlongACurveAndStopWithTheirObject) {
    scene_test::Driver d;
    d.world().loadScene(scene_test::layout("animator"));
    d.frame();
    GameObject* letter = &d.object("CanvasMgr/Bonus");
    Vec2 from = letter->rect().worldPosition();
    Vec2 to = from + Vec2{200, -300};
    // The control point is level with the start and straight above the end, so the letter goes
    // sideways first and then climbs (y grows downwards). At 0.2 s of 0.33 it has covered about
    // 169 of the 200 across but only 110 of the 300 up.
    Bezier path = Bezier::quadratic(from, {to.x, from.y}, to);
    int done = 0;
    d.world().tweens().moveAlong(letter, path, 0.33f, {.ease = Ease::Linear, .onComplete = [&] { ++done; }});
    d.seconds(0.2);
    Vec2 mid = letter->rect().worldPosition();
    EXPECT_GT(mid.x, from.x);
    EXPECT_GT(mid.y, to.y);
    EXPECT_EQ(done, 0);
    // 0.35 s in all, slightly more than the tween lasts: it must stop exactly at the end, report
    // once and be removed.
    d.seconds(0.15);
    EXPECT_NEAR(letter->rect().worldPosition().x, to.x, 0.01);
    EXPECT_NEAR(letter->rect().worldPosition().y, to.y, 0.01);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(d.world().tweens().count(), 0u);

    GameObject* panel = &d.object("CanvasMgr/Panel");
    d.world().tweens().fadeTo(panel, 0, 1.0f, {.ease = Ease::Linear, .onComplete = {}});
    d.seconds(0.5);
    EXPECT_NEAR(panel->getComponent<CanvasGroup>()->alpha(), 0.5, 0.02);
    // Destroyed halfway through the fade, so the tween can only disappear by noticing that its
    // object is gone.
    d.world().destroy(panel);
    d.frame(2);
    EXPECT_EQ(d.world().tweens().count(), 0u);
}

// Checks both ends and the middle of each curve. The middle tells the variants apart: quadIn is at
// 0.25 and quadOut at 0.75, while the back curves leave the 0 to 1 range.
TEST(Easing, CurvesStartAtZeroEndAtOneAndBendAsNamed) {
    struct Case {
        const char* name;
        float mid;  // value at t = 0.5
    } cases[] = {{"linear", 0.5f},     {"quadIn", 0.25f},  {"quadOut", 0.75f}, {"quadInOut", 0.5f},
                 {"cubicIn", 0.125f},  {"cubicOut", 0.875f}, {"cubicInOut", 0.5f}, {"sineInOut", 0.5f},
                 {"sineIn", 1 - 0.70710678f}, {"sineOut", 0.70710678f}, {"backOut", 1.0876975f},
                 {"backIn", -0.0876975f}, {"elasticOut", 1.015625f}, {"bounceOut", 0.765625f}, {"step", 0}};
    for (auto& c : cases) {
        Ease e;
        // An assertion, since e has no value to go on with if the name is not parsed.
        ASSERT_TRUE(parseEase(c.name, e)) << c.name;
        EXPECT_NEAR(ease(e, 0), 0, 1e-6) << c.name;
        EXPECT_NEAR(ease(e, 1), 1, 1e-6) << c.name;
        EXPECT_NEAR(ease(e, 0.5f), c.mid, 1e-4) << c.name;
    }
    Ease e;
    // Names are case-sensitive: "quadOut" is in the table above.
    EXPECT_FALSE(parseEase("QuadOut", e));
}

TEST(Particles, BurstFliesFallsAndDies) {
    scene_test::Driver d;
    d.world().loadScene(scene_test::layout("scene_a"));
    GameObject* fx = d.world().find("SceneA")->createChild("Sparks");
    auto& p = fx->addComponent<ParticleEmitter>();
    ParticleEmitter::Settings s;
    s.burst = 10;
    s.lifetime = {0.3f, 0.5f};
    s.speed = {100, 100};
    s.spread = 0;  // straight up
    s.gravity = {0, 1000};
    p.setSettings(s);
    // The duration is the longest possible life, not the average.
    EXPECT_FLOAT_EQ(p.duration(), 0.5f);
    p.play();
    EXPECT_EQ(p.aliveCount(), 10);
    d.frame();
    SDL_FreeSurface(d.engine().capture());  // draws without trouble
    // With the frame before, about 0.27 s have passed, less than the shortest life of 0.3 s. The
    // next 0.3 s go beyond the longest, 0.5 s.
    d.seconds(0.25);
    EXPECT_EQ(p.aliveCount(), 10);
    d.seconds(0.3);
    EXPECT_EQ(p.aliveCount(), 0);
    EXPECT_FALSE(p.isPlaying());
    // More than it holds: the rest are dropped.
    p.emit(1000);
    EXPECT_EQ(p.aliveCount(), s.maxParticles);
}
