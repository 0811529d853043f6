/*
 * Checks Timer, UniqueString and the date helpers against a clock that moves only when a test says
 * so. In the timer tests a frame advances that clock and then fires the per-frame bus; a running
 * timer listens there, compares the time and fires its own tickEvent. The size of the bus shows
 * whether a timer is still subscribed, which must not be the case once it has finished or been
 * destroyed.
 */
#include <gtest/gtest.h>

#include <memory>

#include "core/DateTimeUtils.h"
#include "core/Errors.h"
#include "core/FrameBus.h"
#include "core/Timer.h"
#include "core/UniqueString.h"
#include "engine/time/Clock.h"

using namespace Pellix;

namespace {

// A manual clock and an installed per-frame bus that the test steps.
class FrameFixture : public ::testing::Test {
protected:
    void SetUp() override { FrameBus::setUpdate(&update); }
    void TearDown() override { FrameBus::setUpdate(nullptr); }
    void frame(double seconds) {
        // The clock moves first, because timers read it during the firing.
        clock.advance(seconds);
        update.fire(label);
    }
    engine::ManualClock clock{1767225600.0};
    // Declared after clock and so destroyed before it, while the clock it refers to is still
    // alive.
    engine::ScopedClock scoped{clock};
    EventBus<std::string> update;
    const std::string label = "update";
};

struct TickCounter {
    int ticks = 0;
    Object last;
    void onTick(const Object& o) {
        ++ticks;
        last = o;
    }
};

} // namespace

using TimerTest = FrameFixture;

TEST_F(TimerTest, OneShotTicksOnceWhenTheDelayHasPassedAndLetsGo) {
    Timer t(std::chrono::seconds(5), false, Object(std::string("ctx")));
    TickCounter c;
    t.tickEvent.on(EventBus<Object>::Cb(&c, &TickCounter::onTick));
    EXPECT_EQ(update.size(), 1u);
    frame(4.9);
    EXPECT_EQ(c.ticks, 0);
    frame(0.1);  // exactly 5 s: elapsed >= delay
    EXPECT_EQ(c.ticks, 1);
    EXPECT_EQ(std::any_cast<std::string>(c.last), "ctx");
    EXPECT_FALSE(t.running());
    EXPECT_EQ(update.size(), 0u);
    frame(10);
    EXPECT_EQ(c.ticks, 1);
}

TEST_F(TimerTest, RepeatingKeepsItsRhythmAfterALateTick) {
    Timer t(std::chrono::seconds(2), true);
    TickCounter c;
    t.tickEvent.on(EventBus<Object>::Cb(&c, &TickCounter::onTick));
    // Counting from the late tick would put the next one at 4.5. The following frames end at 3.9,
    // where nothing may happen, and at 4.0, where the tick must come.
    frame(2.5);  // late by 0.5: the next tick is still due at 4 s
    EXPECT_EQ(c.ticks, 1);
    frame(1.4);
    EXPECT_EQ(c.ticks, 1);
    frame(0.1);
    EXPECT_EQ(c.ticks, 2);
    EXPECT_TRUE(t.running());
}

TEST_F(TimerTest, PausedStopRestartAndDestruction) {
    TickCounter c;
    {
        Timer t(std::chrono::seconds(1), false, {}, true);
        t.tickEvent.on(EventBus<Object>::Cb(&c, &TickCounter::onTick));
        EXPECT_FALSE(t.running());
        frame(5);
        EXPECT_EQ(c.ticks, 0);
        t.start();
        frame(0.6);
        t.start();  // restart: new stamp, still one subscription
        EXPECT_EQ(update.size(), 1u);
        // This is 1.2 s after the first start but 0.6 s after the restart, so a timer that kept
        // its old stamp would tick here.
        frame(0.6);
        EXPECT_EQ(c.ticks, 0);
        t.stop();
        frame(5);
        EXPECT_EQ(c.ticks, 0);
        t.start();
    }
    EXPECT_EQ(update.size(), 0u);  // destroying a running timer unsubscribes it
    frame(5);
    EXPECT_EQ(c.ticks, 0);
}

TEST_F(TimerTest, ATickSubscriberMayDestroyTheTimer) {
    auto t = std::make_unique<Timer>(std::chrono::seconds(1));
    int ticks = 0;
    // Resetting t destroys the Timer and the tickEvent that is calling this lambda, so the tick
    // must not touch the timer's members afterwards.
    t->tickEvent.on(EventBus<Object>::Cb([&](const Object&) {
        ++ticks;
        t.reset();
    }));
    frame(1);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(t, nullptr);
}

TEST(TimerWithoutBus, StartingRequiresTheFrameBus) {
    // Guards the premise: with a bus left installed by another test, the constructor below would
    // have no reason to throw.
    ASSERT_EQ(FrameBus::update(), nullptr);
    EXPECT_THROW(Timer(std::chrono::seconds(1)), InvalidOperationError);
    EXPECT_NO_THROW(Timer(std::chrono::seconds(1), false, {}, true));
}

TEST(UniqueStringTest, IdentityIsTheObject) {
    const UniqueString a("CONTEXT_LOAD"), b("CONTEXT_LOAD");
    EXPECT_TRUE(a == a);
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a.value(), b.value());
    EXPECT_EQ(a.toString(), "CONTEXT_LOAD");
    Object ctx(&a);
    EXPECT_EQ(std::any_cast<const UniqueString*>(ctx), &a);
}

TEST(DateTimeUtilsTest, EpochTimeComesFromTheEngineClock) {
    engine::ManualClock clock(1767225600.25);
    engine::ScopedClock scoped(clock);
    EXPECT_DOUBLE_EQ(DateTimeUtils::GetLocalEpochTime().count(), 1767225600.25);
    EXPECT_EQ(DateTimeUtils::UnixEpoch.time_since_epoch().count(), 0);
}

TEST(DateTimeUtilsTest, CountdownForms) {
    const double now = 1767225600.0;
    engine::ManualClock clock(now);
    engine::ScopedClock scoped(clock);
    constexpr double H = 3600, D = 86400;
    // The day count goes up by one when the whole hours beyond full days exceed 12: 5 days 20
    // hours gives 6, while 1 day 12:59:59 stays at 1. Under a day, fractions of a second are cut
    // off and not rounded, so 59:59.9 shows 59:59 and 0.4 shows 00:00. The closing text needs 0 or
    // less.
    struct Case {
        double left;
        const char* want;
    } cases[] = {
        {D + 13 * H, "Ends in 2 days"},
        {D + 12 * H, "Ends in 1 day"},
        {D + 12 * H + 59 * 60 + 59, "Ends in 1 day"},  // the hours part is still 12
        {5 * D + 20 * H, "Ends in 6 days"},
        {D, "Ends in 1 day"},
        {13 * H + 1, "Ends in 13:00:01"},              // under a day: hours shown even above 12
        {11 * H + 5 * 60 + 3, "Ends in 11:05:03"},
        {4 * 60 + 7, "Ends in 04:07"},
        {59 * 60 + 59.9, "Ends in 59:59"},
        {0.4, "Ends in 00:00"},
        {0, "Over!"},
        {-30, "Over!"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DateTimeUtils::GetCountdownString(now + c.left, "Ends in ", "Over!"), c.want) << c.left;
    EXPECT_EQ(DateTimeUtils::GetCountdownString(now + 60, "Offer expires in: ", "Sale expired!"),
              "Offer expires in: 01:00");
}
