/*
 * Checks the equality and calling of Callback, and the order, timing and lifetime rules of
 * EventBus. Subscribers append to a log or a counter, the bus is fired with numbered payloads, and
 * the result shows who was reached in which firing. The later tests change the bus from inside a
 * firing: they subscribe, unsubscribe, throw or destroy it. The last one subscribes from several
 * threads at once.
 */
#include "core/EventBus.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using Pellix::Callback;
using Pellix::EventBus;

namespace {

using Bus = EventBus<int>;
using Cb = Bus::Cb;

// A subscriber that records what reached it.
struct Recorder {
    std::string name;
    // Shared by the recorders of a test, so that one list shows the order of calls across them; it
    // must outlive them.
    std::vector<std::string>* log;
    void onEvent(const int& e) { log->push_back(name + std::to_string(e)); }
    void onOther(const int& e) { log->push_back(name + "other" + std::to_string(e)); }
    void byValue(int e) { log->push_back(name + "v" + std::to_string(e)); }
};

struct Base {
    virtual ~Base() = default;
    virtual void hit(const int&) { ++baseHits; }
    int baseHits = 0;
};
struct Derived : Base {
    void hit(const int&) override { ++derivedHits; }
    int derivedHits = 0;
};

int g_freeCalls = 0;
void freeHandler(const int&) { ++g_freeCalls; }
void otherFreeHandler(const int&) {}

} // namespace

// off is given a freshly made callback, so two made separately from the same target and operation
// must compare equal. A bare lambda names no target and gets an identity of its own when wrapped,
// which copies keep: self equals selfCopy, but wrapping the same lambda twice gives two unequal
// callbacks.
TEST(Callback, IdentityIsTargetAndOperation) {
    std::vector<std::string> log;
    Recorder a{"a", &log}, b{"b", &log};
    // The tags count by address, not by value: both hold 0, yet they must tell two lambdas on one
    // object apart.
    static const char tagX = 0, tagY = 0;
    auto lambda = [](const int&) {};
    Cb self(lambda);
    Cb selfCopy = self;

    struct Case {
        const char* what;
        Cb x, y;
        bool equal;
    } cases[] = {
        {"same member on same object, made twice", Cb(&a, &Recorder::onEvent), Cb(&a, &Recorder::onEvent), true},
        {"same member, other object", Cb(&a, &Recorder::onEvent), Cb(&b, &Recorder::onEvent), false},
        {"other member, same object", Cb(&a, &Recorder::onEvent), Cb(&a, &Recorder::onOther), false},
        {"member taking the payload by value", Cb(&a, &Recorder::byValue), Cb(&a, &Recorder::byValue), true},
        {"free function, made twice", Cb(&freeHandler), Cb(&freeHandler), true},
        {"two free functions", Cb(&freeHandler), Cb(&otherFreeHandler), false},
        {"tagged lambdas, same (target, tag)", Cb(&a, &tagX, [](const int&) {}), Cb(&a, &tagX, [](const int&) {}), true},
        {"tagged lambdas, other tag", Cb(&a, &tagX, lambda), Cb(&a, &tagY, lambda), false},
        {"tagged lambda vs member on same object", Cb(&a, &tagX, lambda), Cb(&a, &Recorder::onEvent), false},
        {"self-identified lambda and its copy", self, selfCopy, true},
        {"two self-identified callbacks of one lambda", Cb(lambda), Cb(lambda), false},
        {"two empty callbacks", Cb(), Cb(), true},
    };
    for (const Case& c : cases) EXPECT_EQ(c.x == c.y, c.equal) << c.what;
}

TEST(Callback, CallsTheBoundOperation) {
    Derived d;
    Cb(&d, &Base::hit)(1);  // virtual dispatch through the base's member
    EXPECT_EQ(d.derivedHits, 1);
    // Both would run Derived::hit on d, but equality goes by the member pointer given and not by
    // the override reached, so off needs the same spelling as on.
    EXPECT_FALSE(Cb(&d, &Base::hit) == Cb(&d, &Derived::hit));

    g_freeCalls = 0;
    Cb{&freeHandler}(3);
    EXPECT_EQ(g_freeCalls, 1);

    int sum = 0;
    Cb counting([&sum](const int& v) { sum += v; });
    Cb copy = counting;
    counting(2);
    copy(5);
    EXPECT_EQ(sum, 7);

    EXPECT_FALSE(Cb());
    EXPECT_THROW(Cb()(1), Pellix::InvalidOperationError);
}

TEST(EventBus, FiringWithoutSubscribersDoesNothing) {
    Bus bus;
    bus.fire(1);
    EXPECT_EQ(bus.size(), 0u);
}

TEST(EventBus, CallsInSubscriptionOrderAndDuplicateOffRemovesTheLater) {
    std::vector<std::string> log;
    Recorder a{"a", &log}, b{"b", &log};
    Bus bus;
    bus.on(Cb(&a, &Recorder::onEvent));
    bus.on(Cb(&b, &Recorder::onEvent));
    bus.on(Cb(&a, &Recorder::onEvent));
    bus.fire(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "a1"}));

    log.clear();
    // The list is a, b, a. Removing the later a leaves a, b, and onOther joins at the end, hence
    // a2, b2, aother2; taking out the first a would put b2 before a2.
    bus.off(Cb(&a, &Recorder::onEvent));  // a fresh callback for the same pair
    bus.on(Cb(&a, &Recorder::onOther));
    bus.fire(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a2", "b2", "aother2"}));

    log.clear();
    bus.off(Cb(&b, &Recorder::onOther));  // not subscribed: nothing happens
    bus.off(Cb(&a, &Recorder::onEvent));
    bus.off(Cb(&a, &Recorder::onEvent));  // already gone
    bus.fire(3);
    EXPECT_EQ(log, (std::vector<std::string>{"b3", "aother3"}));
}

// Which firings (1-based, of `fires`) reach a subscription made before the
// first firing with the given once/delay.
TEST(EventBus, OnceAndDelayTable) {
    struct Case {
        bool once;
        int delay;
        std::vector<int> calledIn;
        std::size_t heldAfter;
    } cases[] = {
        {false, 0, {1, 2, 3, 4}, 1},
        {true, 0, {1}, 0},
        {true, 1, {2}, 0},
        {true, 2, {3}, 0},
        {false, 1, {2, 3, 4}, 1},
        {false, 3, {4}, 1},
        {false, -2, {1, 2, 3, 4}, 1},  // a negative delay counts as 0
    };
    for (const Case& c : cases) {
        Bus bus;
        std::vector<int> got;
        bus.on(Cb([&got](const int& e) { got.push_back(e); }), c.once, c.delay);
        // The payload is the firing's number, so got lists the firings that arrived. With delay 3,
        // firings 1 to 3 are spent waiting and only 4 is delivered; with once and delay 1, firing
        // 2 is delivered and the entry is dropped.
        for (int i = 1; i <= 4; ++i) bus.fire(i);
        EXPECT_EQ(got, c.calledIn) << "once=" << c.once << " delay=" << c.delay;
        EXPECT_EQ(bus.size(), c.heldAfter) << "once=" << c.once << " delay=" << c.delay;
    }
}

TEST(EventBus, OnceDelayOneOnThreeFiringsIsCalledOnlyInTheSecond) {
    Bus bus;
    std::vector<int> got;
    bus.on(Cb([&got](const int& e) { got.push_back(e); }), true, 1);
    bus.fire(1);
    bus.fire(2);
    bus.fire(3);
    EXPECT_EQ(got, std::vector<int>{2});
}

TEST(EventBus, SubscriptionsMadeDuringAFiringWaitForTheNext) {
    Bus bus;
    std::vector<std::string> log;
    Cb late([&log](const int& e) { log.push_back("late" + std::to_string(e)); });
    Cb once([&log](const int& e) { log.push_back("once" + std::to_string(e)); });
    bool subscribed = false;
    bus.on(Cb([&](const int&) {
        // Without this guard each firing would subscribe late and once again, and the log would
        // grow with every round.
        if (subscribed) return;
        subscribed = true;
        bus.on(late);
        bus.on(once, true);
    }));
    bus.fire(1);
    EXPECT_TRUE(log.empty());
    bus.fire(2);
    bus.fire(3);
    EXPECT_EQ(log, (std::vector<std::string>{"late2", "once2", "late3"}));
    EXPECT_EQ(bus.size(), 2u);
}

TEST(EventBus, RemovedDuringAFiringIsStillCalledInThatFiring) {
    Bus bus;
    std::vector<std::string> log;
    Recorder victim{"victim", &log};
    // off runs while the firing is under way, yet the victim still receives 1. An unsubscribed
    // object must therefore stay alive until the running firing has ended, because its call may
    // still be to come.
    bus.on(Cb([&](const int&) { bus.off(Cb(&victim, &Recorder::onEvent)); }));
    bus.on(Cb(&victim, &Recorder::onEvent));
    bus.fire(1);
    bus.fire(2);
    EXPECT_EQ(log, std::vector<std::string>{"victim1"});
}

TEST(EventBus, OffCannotRemoveADelayedSubscription) {
    Bus bus;
    std::vector<std::string> log;
    Recorder r{"r", &log};
    bus.on(Cb(&r, &Recorder::onEvent), false, 1);
    // Comes before the first firing, while the delay of 1 is still pending, so it has no effect
    // and r2 still arrives.
    bus.off(Cb(&r, &Recorder::onEvent));
    bus.fire(1);
    bus.fire(2);
    EXPECT_EQ(log, std::vector<std::string>{"r2"});
}

TEST(EventBus, ErrorPropagatesAndOneShotsAreNeitherLostNorMadePersistent) {
    Bus bus;
    std::vector<std::string> log;
    bool throwNow = true;
    Cb thrower([&](const int& e) {
        log.push_back("thrower" + std::to_string(e));
        if (throwNow) throw std::runtime_error("boom");
    });
    Cb after([&](const int& e) { log.push_back("after" + std::to_string(e)); });
    bus.on(thrower, true);
    bus.on(after, true);

    EXPECT_THROW(bus.fire(1), std::runtime_error);
    EXPECT_EQ(log, std::vector<std::string>{"thrower1"});
    // The thrower was called and is gone; the one-shot it kept from being
    // called gets its call in the next firing and is removed after it.
    throwNow = false;
    bus.fire(2);
    bus.fire(3);
    EXPECT_EQ(log, (std::vector<std::string>{"thrower1", "after2"}));
    EXPECT_EQ(bus.size(), 0u);
}

TEST(EventBus, ASubscriberMayDestroyTheBusDuringAFiring) {
    auto bus = std::make_unique<Bus>();
    int calls = 0;
    // Destroys the bus, and with it the callbacks it holds, while this one is running. The second
    // subscriber must still be called, so the firing has to keep what it uses alive until it
    // returns.
    bus->on(Cb([&](const int&) { bus.reset(); }), true);
    bus->on(Cb([&](const int&) { ++calls; }), true);
    bus->fire(1);  // must not touch freed memory (ASan watches)
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(bus, nullptr);
}

TEST(EventBus, ConcurrentSubscriptionsAreNotLost) {
    Bus bus;
    constexpr int kThreads = 4, kEach = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&bus] {
            // All threads append to one bus, so a lost update would leave fewer than 4 * 200 = 800
            // entries.
            for (int i = 0; i < kEach; ++i) bus.on(Cb([](const int&) {}));
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(bus.size(), static_cast<std::size_t>(kThreads * kEach));
}
