// The composition root's small utilities: Singleton<T> and StepTaskRunner.

#include "app/GameApp.h"
#include "app/Singleton.h"
#include "app/Settings.h"
#include "app/StepTaskRunner.h"
#include "engine/storage/Storage.h"
#include "tests/support/Driver.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Counts its initialisations, so the test can tell one shared instance from one set up twice.
class Notifier : public Singleton<Notifier> {
public:
    int inits = 0;
    void SingletonInit() override { ++inits; }
};

// Never finishes by itself. It counts before its first suspension, so the total is one more than
// the frames stepped, and n must outlive the task.
engine::Task countFrames(int& n) {
    for (;;) {
        ++n;
        co_await engine::nextFrame();
    }
}

} // namespace

TEST(Singleton, MadeOnFirstUseAndASecondCopyDestroysItself) {
    engine::testing::Driver d;
    Notifier& first = Notifier::Instance();
    EXPECT_EQ(first.inits, 1);
    EXPECT_EQ(first.gameObject().name(), "(anonymous namespace)::Notifier");
    EXPECT_TRUE(first.gameObject().persistent());
    EXPECT_EQ(&Notifier::Instance(), &first);

    engine::GameObject* other = d.world().create("Other");
    other->addComponent<Notifier>();
    // The duplicate is marked destroyed at once, but the lookup by name is checked only after a
    // frame has passed.
    EXPECT_TRUE(other->destroyed());
    d.frame();
    EXPECT_EQ(d.world().find("Other"), nullptr);
    EXPECT_EQ(&Notifier::Instance(), &first);
}

TEST(StepTaskRunner, StartsOnTheApplicationObjectAndStopsAll) {
    engine::testing::TempDir data("steptasks");
    engine::Storage::setDataDir(data.path());
    Tesra::Settings::current().headless = true;
    {
        engine::testing::Driver d;
        // No GameApp exists yet, so there is no application object to run the task on and start
        // throws.
        StepTaskRunner none;
        EXPECT_THROW(none.start(engine::Task{}), std::logic_error);
        GameApp::Create();
        int a = 0, b = 0;
        StepTaskRunner tasks;
        tasks.start(countFrames(a));
        tasks.start(countFrames(b));
        d.frame(3);
        // 1 at start plus 3 frames makes 4.
        EXPECT_EQ(a, 4);  // the first step runs at start
        EXPECT_EQ(b, 4);
        tasks.stopAll();
        EXPECT_EQ(tasks.size(), 0u);
        d.frame(3);
        EXPECT_EQ(a, 4);
        EXPECT_EQ(b, 4);
    }
    // The data folder setting is global and would otherwise still name this test's temporary
    // folder.
    engine::Storage::setDataDir({});
}
