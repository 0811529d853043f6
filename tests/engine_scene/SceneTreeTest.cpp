// The object tree: lookup by name and path, active flags and the component
// lifecycle, destruction at the end of the frame, objects kept across scene
// loads.

#include "Fixtures.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "tests/support/Driver.h"

#include <gtest/gtest.h>

using namespace engine;
using scene_test::Recorder;

namespace {

// A canvas with two branches that each hold an ImageSafeScreen, so that name alone is ambiguous
// and a longer path is needed to pick one. Members initialise in declaration order: the world must
// come first and each parent before its children. TitleScreen is made before Puzzle, which fixes
// their sibling indices at 0 and 1.
struct Tree {
    World w;
    GameObject* canvas = w.create("CanvasMgr");
    GameObject* title = canvas->createChild("TitleScreen");
    GameObject* titleSafe = title->createChild("ImageSafeScreen");
    GameObject* play = titleSafe->createChild("Play");
    GameObject* puzzle = canvas->createChild("Puzzle");
    GameObject* puzzleSafe = puzzle->createChild("ImageSafeScreen");
    GameObject* header = puzzleSafe->createChild("Header");
};

} // namespace

TEST(SceneTree, FindsObjectsByNameAndPath) {
    Tree t;
    EXPECT_EQ(t.w.find("CanvasMgr/TitleScreen/ImageSafeScreen/Play"), t.play);
    EXPECT_EQ(t.w.find("/CanvasMgr/Puzzle"), t.puzzle);
    EXPECT_EQ(t.w.find("/Puzzle"), nullptr) << "an absolute path starts at a root";
    EXPECT_EQ(t.w.find("ImageSafeScreen/Header"), t.header) << "a relative path may end anywhere";
    EXPECT_EQ(t.w.find("ImageSafeScreen"), t.titleSafe) << "the first one depth first";
    EXPECT_EQ(t.w.find("Puzzle/Header"), nullptr) << "segments are direct parents";
    EXPECT_EQ(t.canvas->find("Puzzle/ImageSafeScreen/Header"), t.header);
    EXPECT_EQ(t.canvas->find("ImageSafeScreen"), nullptr) << "child paths start at the children";
    EXPECT_EQ(t.canvas->findInDescendants("Header"), t.header);
    EXPECT_EQ(t.play->path(), "CanvasMgr/TitleScreen/ImageSafeScreen/Play");
    EXPECT_EQ(t.play->parent(), t.titleSafe);
    EXPECT_EQ(t.canvas->parent(), nullptr);
    EXPECT_THROW(t.w.require("Nope"), std::out_of_range);

    // Only the title's own flag is cleared; Play, two levels below, keeps its own flag and is
    // inactive just through its ancestor.
    t.title->setActive(false);
    EXPECT_EQ(t.w.find("TitleScreen/ImageSafeScreen/Play"), t.play) << "inactive objects are found";
    EXPECT_TRUE(t.play->activeSelf());
    EXPECT_FALSE(t.play->activeInHierarchy());

    // No frame runs before the check: Header was never passed to destroy, yet lookups drop it at
    // once along with its ancestor.
    t.w.destroy(t.puzzle);
    EXPECT_EQ(t.w.find("ImageSafeScreen/Header"), nullptr) << "objects being destroyed are not found";
}

TEST(SceneTree, SiblingOrderAndReparenting) {
    Tree t;
    EXPECT_EQ(t.puzzle->siblingIndex(), 1);
    t.puzzle->setAsFirstSibling();
    EXPECT_EQ(t.canvas->child(0), t.puzzle);
    t.puzzle->setAsLastSibling();
    EXPECT_EQ(t.canvas->child(1), t.puzzle);

    // Header lies below the canvas, so either move would close the tree into a cycle.
    EXPECT_THROW(t.canvas->setParent(t.header), std::invalid_argument);
    EXPECT_THROW(t.canvas->setParent(t.canvas), std::invalid_argument);

    // Keeping the world position: the pivot stays on the same window point.
    t.w.setScreen({1000, 1000}, {0, 0, 1000, 1000});
    t.canvas->rect().sizeDelta = {1000, 1000};
    t.title->rect().anchoredPosition = {100, 0};
    t.puzzle->rect().anchoredPosition = {-200, 50};
    t.w.updateLayout();
    // The two branches are offset by 300 in x (100 against -200) and 50 in y, so a move that
    // merely kept the local layout would clearly miss this saved position.
    Vec2 before = t.play->rect().worldPosition();
    t.play->setParent(t.puzzleSafe, true);
    t.w.updateLayout();
    EXPECT_EQ(t.play->parent(), t.puzzleSafe);
    EXPECT_NEAR(t.play->rect().worldPosition().x, before.x, 1e-3);
    EXPECT_NEAR(t.play->rect().worldPosition().y, before.y, 1e-3);
    // Without it, the local layout is kept and the object moves with its parent.
    t.header->setParent(t.titleSafe);
    t.w.updateLayout();
    // The middle of the 1000-wide screen is 500, and the title's offset of 100 makes 600.
    EXPECT_NEAR(t.header->rect().worldPosition().x, 600, 1e-3);
}

TEST(SceneTree, ComponentLifecycleFollowsActiveState) {
    std::vector<std::string> log;  // outlives the world, whose teardown logs
    World w;
    GameObject* parent = w.create("Parent");
    GameObject* child = parent->createChild("Child");
    // On an active object awake and enable run inside this call, while start is held back until
    // the first update pass.
    child->addComponent<Recorder>(log, "c");
    EXPECT_EQ(log, (std::vector<std::string>{"c.awake", "c.enable"}));

    log.clear();
    // Two passes, to show that start comes once, ahead of the first update.
    w.updateComponents();
    w.updateComponents();
    EXPECT_EQ(log, (std::vector<std::string>{"c.start", "c.update", "c.update"}));

    log.clear();
    parent->setActive(false);
    w.updateComponents();
    parent->setActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"c.disable", "c.enable"})) << "no update while inactive, no second awake";

    // A component added to an inactive object wakes when the object does.
    log.clear();
    GameObject* sleeper = w.create("Sleeper");
    sleeper->setActive(false);
    auto& rec = sleeper->addComponent<Recorder>(log, "s");
    EXPECT_TRUE(log.empty());
    sleeper->setActive(true);
    EXPECT_EQ(log, (std::vector<std::string>{"s.awake", "s.enable"}));

    log.clear();
    // The sleeper is disabled before a pass has reached it, so it logs neither start nor update.
    // The child's recorder, active again since its parent came back, still updates and does not
    // start twice.
    rec.setEnabled(false);
    w.updateComponents();
    EXPECT_EQ(log, (std::vector<std::string>{"s.disable", "c.update"}));
}

TEST(SceneTree, DestroyWaitsForTheEndOfTheFrame) {
    std::vector<std::string> log;
    scene_test::Driver d;
    GameObject* doomed = d.world().create("Doomed");
    GameObject* kid = doomed->createChild("Kid");
    kid->addComponent<Recorder>(log, "kid");
    // A Ref turns false once its object is gone, so it can be tested afterwards, when the raw
    // doomed and kid pointers dangle.
    Ref<GameObject> ref(doomed), kidRef(kid);

    // Asks for the destruction in one phase of the frame and looks at the outcome in a later one,
    // because after d.frame() returns the state in between is gone.
    struct App : Application {
        World* w;
        GameObject* target;
        std::vector<std::string>* log;
        bool seenInLate = false;
        void frame() override {
            if (target) w->destroy(target);
        }
        void lateFrame() override {
            if (target) {
                // Lookups skip it, but the object and its subtree still exist.
                seenInLate = target->destroyed() && target->childCount() == 1 &&
                             target->child(0)->getComponent<Recorder>() != nullptr && !w->find("Doomed");
                log->push_back("late");
                // Cleared while the pointer is still good: the object does not outlive this frame,
                // and the frames run further down call both hooks again.
                target = nullptr;
            }
        }
    } app;
    app.w = &d.world();
    app.target = doomed;
    app.log = &log;
    d.setApp(&app);
    d.frame();
    EXPECT_TRUE(app.seenInLate) << "still there for the rest of the frame";
    EXPECT_FALSE(ref);
    EXPECT_FALSE(kidRef);
    // The two teardown entries follow "late", which places the real removal after lateFrame; the
    // kid still got its start and update in the frame that doomed it.
    EXPECT_EQ(log, (std::vector<std::string>{"kid.awake", "kid.enable", "kid.start", "kid.update", "late",
                                             "kid.disable", "kid.destroy"}));

    // A delayed destroy counts scaled seconds.
    GameObject* fx = d.world().create("Effect");
    Ref<GameObject> fxRef(fx);
    d.world().destroy(fx, 0.5);
    // 0.45 s leaves the 0.5 s delay running; another 0.1 s makes 0.55 s and passes it.
    d.seconds(0.45);
    EXPECT_TRUE(fxRef);
    d.seconds(0.1);
    EXPECT_FALSE(fxRef);

    // A component can go on its own.
    GameObject* keeper = d.world().create("Keeper");
    auto& rec = keeper->addComponent<Recorder>(log, "r");
    Ref<Component> recRef(&rec);
    // The keeper stops reporting the component at once, but the component itself goes with the
    // next frame; after that rec dangles and only recRef may be asked.
    d.world().destroy(&rec);
    EXPECT_EQ(keeper->getComponent<Recorder>(), nullptr);
    d.frame();
    EXPECT_FALSE(recRef);
    EXPECT_TRUE(keeper->components().empty());
}

TEST(SceneTree, PersistentObjectsSurviveSceneLoads) {
    std::vector<std::string> log;
    scene_test::Driver d;
    d.world().loadScene(scene_test::layout("scene_a"));
    GameObject* app = d.world().create("GameApp");
    app->addComponent<Recorder>(log, "app");
    d.world().dontDestroyOnLoad(app);
    EXPECT_TRUE(app->persistent());
    Ref<GameObject> oldRoot(d.world().find("/SceneA"));
    // Without this stop, a Ref that was empty from the start would satisfy the later check that
    // the old root is gone.
    ASSERT_TRUE(oldRoot);

    d.world().loadScene(scene_test::layout("scene_b"));
    // Checked before a frame has run: the old scene is hidden from lookups as soon as the new one
    // loads, and the frame below completes its destruction.
    EXPECT_EQ(d.world().find("SceneA"), nullptr);
    EXPECT_NE(d.world().find("SceneB/Panel"), nullptr);
    d.frame();
    EXPECT_FALSE(oldRoot);
    EXPECT_EQ(d.world().find("GameApp"), app);
    EXPECT_EQ(std::count(log.begin(), log.end(), "app.destroy"), 0);
    // GameApp is alive too but is not counted among the scene's roots, hence 1. The fatal check
    // also guards the index that follows.
    ASSERT_EQ(d.world().sceneRoots().size(), 1u);
    EXPECT_EQ(d.world().sceneRoots()[0]->name(), "SceneB");
}
