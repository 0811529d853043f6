// Audio events: pre and post components, wait and hold.
#include "audio/AudioEvent.h"
#include "audio/Components.h"
#include "audio/SfxPlayer.h"

#include <gtest/gtest.h>

using namespace Pellix::Audio;

namespace {

// The components made here keep a pointer to this Counter, so it must outlive the events that hold
// them.
struct Counter {
    std::vector<std::string> calls;
    std::shared_ptr<IEventComponent> post(std::string tag) {
        return std::make_shared<Func>([this, tag](EventParams&, AudioEvent&, MgrState&) { calls.push_back(tag); });
    }
};

// The base class alone decides the timing: Call runs inside PlayEvent, without waiting for the
// delay.
class PreTag : public IEventComponentPre {
public:
    PreTag(Counter& c, std::string t) : _c(c), _t(std::move(t)) {}
    void Call(EventParams&, AudioEvent&, MgrState&) override { _c.calls.push_back(_t); }

private:
    Counter& _c;
    std::string _t;
};

// Implements neither marker: must never run.
class Unmarked : public IEventComponent {
public:
    explicit Unmarked(Counter& c) : _c(c) {}
    void Call(EventParams&, AudioEvent&, MgrState&) override { _c.calls.push_back("unmarked"); }

private:
    Counter& _c;
};

// A fresh fixture is built for each test, so calls starts empty and no hold or wait carries over.
struct EventFixture : ::testing::Test {
    Counter c;
    MgrState ms;
    EventParams none;
    void step(AudioEvent& e, float dt, int frames = 1) {
        for (int i = 0; i < frames; ++i) e.Update(dt);
    }
};

} // namespace

TEST_F(EventFixture, PreComponentsRunAtOnceAndPostOnesWhenItSounds) {
    AudioEvent e({c.post("post1"), std::make_shared<PreTag>(c, "pre"), std::make_shared<Unmarked>(c), c.post("post2")});
    e.PlayEvent(EventParams{}.Set("wait", 0.1f), ms);
    EXPECT_EQ(c.calls, (std::vector<std::string>{"pre"}));
    // Two steps of 0.05 s reach the 0.1 s wait; the post components then run in list order, and
    // the unmarked one between them is passed over.
    step(e, 0.05f, 2);
    EXPECT_EQ(c.calls, (std::vector<std::string>{"pre", "post1", "post2"}));
}

TEST_F(EventFixture, HoldDropsFiringsThatComeTooSoon) {
    AudioEvent e({c.post("x")});
    e.PlayEvent(none, ms);
    step(e, 0.03f);
    e.PlayEvent(none, ms);  // 0.03 s after: dropped
    EXPECT_EQ(c.calls.size(), 1u);
    step(e, 0.03f);
    // Only 0.03 s have passed since the dropped firing, so this sounding shows that a dropped
    // firing does not restart the hold.
    e.PlayEvent(none, ms);  // 0.06 s after the first: sounds
    EXPECT_EQ(c.calls.size(), 2u);
}

TEST_F(EventFixture, HoldZeroLetsEveryFiringThroughAndStays) {
    AudioEvent e({std::make_shared<SetHold>(0.0f), c.post("x")});
    for (int i = 0; i < 4; ++i) e.PlayEvent(none, ms);
    EXPECT_EQ(c.calls.size(), 4u);

    AudioEvent p({c.post("y")});
    p.PlayEvent(EventParams{}.Set("hold", 0.0f), ms);
    p.PlayEvent(none, ms);  // the parameter's hold stays on the event
    // 4 calls from the first event plus 2 from this one; with the default hold the second firing
    // here would have been dropped.
    EXPECT_EQ(c.calls.size(), 6u);
}

TEST_F(EventFixture, WaitStaysOnTheEventAndEachFiringKeepsItsOwnDelay) {
    AudioEvent e({std::make_shared<SetHold>(0.0f), c.post("x")});
    e.PlayEvent(EventParams{}.Set("wait", 0.1f), ms);
    step(e, 0.05f);
    // Fired at 0.05 s, so it is due at 0.15 s. The steps below reach 0.10, 0.14 and 0.16 s: the
    // first firing sounds at 0.10, nothing is added at 0.14, and this one sounds at 0.16.
    e.PlayEvent(none, ms);  // no "wait" given: still waits 0.1 s
    EXPECT_TRUE(c.calls.empty());
    step(e, 0.05f);
    EXPECT_EQ(c.calls.size(), 1u);  // the first, at 0.1 s
    step(e, 0.04f);
    EXPECT_EQ(c.calls.size(), 1u);
    step(e, 0.02f);
    EXPECT_EQ(c.calls.size(), 2u);
    EXPECT_EQ(e.Wait.Waiting(), 0u);
}

TEST_F(EventFixture, AWaitingFiringKeepsTheParametersItWasFiredWith) {
    std::vector<int> seen;
    AudioEvent e({std::make_shared<Func>([&](EventParams& ep, AudioEvent&, MgrState&) { seen.push_back(*ep.GetInt("n")); })});
    EventParams p;
    p.Set("wait", 0.1f).Set("n", 1);
    // The firing must take its own copy of the parameters here, or the change to 2 below would
    // show up when it sounds.
    e.PlayEvent(p, ms);
    p.Set("n", 2);  // the caller reuses its parameters
    step(e, 0.11f);
    EXPECT_EQ(seen, std::vector<int>{1});
}

TEST_F(EventFixture, AWaitingFiringIsJudgedByTheHoldWhenItSounds) {
    AudioEvent e({c.post("x")});  // hold 0.05
    e.PlayEvent(EventParams{}.Set("wait", 0.02f), ms);
    // The explicit 0 is needed: the 0.02 s wait of the previous firing stays on the event and
    // would delay this one too.
    e.PlayEvent(EventParams{}.Set("wait", 0.0f), ms);  // sounds now, starting the hold
    EXPECT_EQ(c.calls.size(), 1u);
    // Due at 0.02 s and reached at 0.03 s, it is still within 0.05 s of the one that sounded. It
    // is discarded, not put off, so the waiting count falls to 0.
    step(e, 0.03f);  // the waiting one comes due inside the hold: dropped
    EXPECT_EQ(c.calls.size(), 1u);
    EXPECT_EQ(e.Wait.Waiting(), 0u);
}

TEST_F(EventFixture, WrongParameterTypesRaiseAndComponentErrorsStopTheFiring) {
    AudioEvent e({c.post("x")});
    // The literal 1 is stored as an int and is not converted to the float that hold expects; the
    // error comes before any component sounds.
    EXPECT_THROW(e.PlayEvent(EventParams{}.Set("hold", 1), ms), Pellix::TypeError);
    EXPECT_THROW(e.PlayEvent(EventParams{}.Set("wait", "soon"), ms), Pellix::TypeError);
    EXPECT_TRUE(c.calls.empty());

    auto boom = std::make_shared<Func>([](EventParams&, AudioEvent&, MgrState&) { throw std::runtime_error("boom"); });
    AudioEvent f({boom, c.post("after")});
    // The exception passes out through PlayEvent, so components later in the list do not run.
    EXPECT_THROW(f.PlayEvent(none, ms), std::runtime_error);
    EXPECT_TRUE(c.calls.empty());
}

TEST_F(EventFixture, ADelayedFiringMayFireItsOwnEventAgain) {
    std::unique_ptr<AudioEvent> e;
    int sounded = 0;
    e = std::make_unique<AudioEvent>(EventComponents{
        std::make_shared<SetHold>(0.0f), std::make_shared<Func>([&](EventParams&, AudioEvent& self, MgrState& s) {
            // Queues a new firing while Update is still delivering the current one, so the waiting
            // list must bear being added to at that point. The third sounding queues no more.
            if (++sounded < 3) self.PlayEvent(EventParams{}.Set("wait", 0.1f), s);
        })});
    e->PlayEvent(EventParams{}.Set("wait", 0.1f), ms);
    // 40 steps of 0.01 s give 0.4 s, enough for three waits of 0.1 s with some room for rounding.
    for (int i = 0; i < 40; ++i) e->Update(0.01f);
    EXPECT_EQ(sounded, 3);
}

TEST(PlayRandom, EmptyListPlaysNothingAndRaisesNothing) {
    SfxPlayer sfx;
    MgrState ms{&sfx, nullptr, nullptr};
    // With no entries there is no valid index to draw, so the component has to return before
    // choosing.
    AudioEvent e({std::make_shared<PlayRandom>(std::vector<Res>{})});
    EventParams p;
    EXPECT_NO_THROW(e.PlayEvent(p, ms));
    AudioEvent n({std::make_shared<PlayRandom>(std::vector<Res>{nullptr, nullptr})});
    EXPECT_NO_THROW(n.PlayEvent(p, ms));  // entries that never loaded are skipped
}
