// Coins flying from where gold was paid to the shop button's gold counter.

#include "UiFixture.h"

#include "ui/UiComponents.h"

#include "engine/scene/anim/Animator.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Image.h"
#include "engine/scene/ui/Text.h"
#include "ui/CoinFlightState.h"
#include "ui/FlyingGold.h"
#include "ui/GoldCounter.h"

#include <cmath>

namespace uitest {
namespace {

// Checks coins on their way from a spawn request to the gold counter, by stepping the UI through
// time and inspecting the objects on screen. The fixture builds a small header whose picture is
// the flight target and whose text shows the gold, then records what each spawn run reports. The
// tests request coins, advance the driver and read the live coins, their flight state, the sounds
// started and the recorded reports. Waits are chosen against a spawn that spans several frames and
// a flight of one second, so changing either timing shifts what a test sees. Number formatting is
// checked at the end without the fixture.
class Coins : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // A header with the shop button's gold picture at the top right.
        engine::GameObject* header = world().create("Header");
        header->addComponent<engine::Canvas>();
        engine::GameObject* shop = header->createChild("ButtonShop");
        shop->rect().setAnchor({1, 0});
        shop->rect().anchoredPosition = {-200, 120};
        shop->rect().sizeDelta = {300, 100};
        engine::GameObject* goldImage = shop->createChild("GoldImage");
        goldImage->rect().setAnchor({0, 0.5f});
        goldImage->rect().anchoredPosition = {50, 0};
        // The coin size check depends on this width: 0.9 of 100 gives the expected 90.
        goldImage->rect().sizeDelta = {100, 100};
        goldImage->addComponent<engine::Image>();
        engine::GameObject* goldText = shop->createChild("GoldText");
        goldText->addComponent<engine::Text>();
        // Set before the UI is installed, so the counter test can start from a settled "100".
        account().SetValue("funds.gold", 100, nullptr);
        InstallUi(world());
        d().frame();
        // A fixed seed makes the scattered start points the same on every run.
        gold().Seed(7);
        // Reports are collected in a list rather than a total, so a second report for the same run
        // would also fail the comparisons.
        gold().OnCoinsSpawned.on(Pellix::EventBus<int>::Cb(this, &spawnedTag, [this](const int& n) { spawned.push_back(n); }));
    }
    FlyingGold& gold() { return *FlyingGold::Find(world()); }
    std::vector<engine::GameObject*> coins() {
        std::vector<engine::GameObject*> out;
        // A destroyed coin can still be among the children; counting it would inflate the totals.
        for (auto& c : d().object("FlyingGold").children())
            if (!c->destroyed()) out.push_back(c.get());
        return out;
    }
    engine::Vec2 target() { return d().object("ButtonShop/GoldImage").rect().worldPosition(); }
    float scale() { return d().canvasScale(); }

    static constexpr char spawnedTag = 0;
    std::vector<int> spawned;
};

TEST_F(Coins, APaymentShowsAtMostSixtyCoinsInSevenGroups) {
    gold().SpawnCoins(500, FlyingGold::Vec3{270, 700, 0});
    // Counted before any frame has run: the first group must appear within the SpawnCoins call
    // itself, or the list would begin with 0.
    std::vector<size_t> counts{coins().size()};
    for (int i = 0; i < 60 && counts.back() < 60; ++i) {
        d().frame();
        if (coins().size() != counts.back()) counts.push_back(coins().size());
    }
    // 500 is capped at 60, and 60 / 7 rounded up is 9 per group: six groups make 54, and the
    // seventh brings the last 6.
    EXPECT_EQ(counts, (std::vector<size_t>{9, 18, 27, 36, 45, 54, 60}));
    EXPECT_EQ(audio->started("coin_launch"), 1);
    EXPECT_EQ(spawned, std::vector<int>{60});
    EXPECT_FALSE(gold().IsSpawning());
}

TEST_F(Coins, AnEmptyRequestSpawnsNothingButStillReports) {
    gold().SpawnCoins(0);
    d().frame();
    EXPECT_TRUE(coins().empty());
    EXPECT_EQ(audio->started("coin_launch"), 0);
    EXPECT_EQ(spawned, std::vector<int>{0});
    EXPECT_FALSE(gold().IsSpawning());
}

TEST_F(Coins, RequestsInQuickSuccessionShareOneTask) {
    gold().SpawnCoins(12, FlyingGold::Vec3{270, 700, 0});
    d().frame(2);
    gold().SpawnCoins(5, FlyingGold::Vec3{270, 800, 0});
    EXPECT_EQ(gold().QueuedRequests(), 1u);  // the first one is still being spawned
    d().seconds(1.5);
    // 12 + 5 arrive as one report, not as two.
    EXPECT_EQ(spawned, std::vector<int>{17});
}

TEST_F(Coins, DefaultStartIsTheLeftEdgeThreeQuartersDown) {
    auto start = gold().GetDefaultStart();
    EXPECT_FLOAT_EQ(start.x, 0);
    EXPECT_FLOAT_EQ(start.y, 0.75f * world().screenSize().y);
    EXPECT_EQ(gold().GetDefaultSpread(), (engine::Vec2{150, 50}));
    gold().SpawnCoins(7);
    // Long enough for all seven groups to be out, yet shorter than a flight, so no coin has gone.
    d().seconds(0.7);
    std::vector<engine::GameObject*> all = coins();
    ASSERT_EQ(all.size(), 7u);  // one coin per group
    for (auto* c : all) {
        engine::Vec2 p = c->requireComponent<CoinFlightState>().path.p0;
        // The spread is a full width and height around the start, so a coin may be off by half of
        // 150 and half of 50, scaled from canvas units to the screen.
        EXPECT_LE(std::fabs(p.x), 75 * scale() + 0.01f);
        EXPECT_LE(std::fabs(p.y - start.y), 25 * scale() + 0.01f);
    }
}

TEST_F(Coins, EachCoinFliesOneSecondToTheCounterThenFades) {
    const engine::Vec2 from{270, 760};
    // A zero spread pins the start to the given point, which the exact comparison of the control
    // point needs.
    gold().SpawnCoins(1, FlyingGold::Vec3{from.x, from.y, 0}, engine::Vec2{0, 0});
    d().frame();
    ASSERT_EQ(coins().size(), 1u);
    engine::GameObject* coin = coins()[0];
    // The reference turns false once the coin is gone; the plain pointer and the flight state must
    // not be used after that.
    engine::Ref<engine::GameObject> ref(coin);
    auto& flight = coin->requireComponent<CoinFlightState>();
    // Its size is 0.9 of the gold picture's.
    EXPECT_NEAR(coin->rect().sizeDelta.x, 90, 0.5);
    // It leaves horizontally: the first control point is level with the start.
    EXPECT_FLOAT_EQ(flight.path.p1.y, from.y);
    EXPECT_FLOAT_EQ(flight.path.p2.x, target().x);

    d().seconds(0.8);
    EXPECT_FALSE(flight.fadeOutStarted);
    d().seconds(0.1);  // past 85 % of the way
    EXPECT_TRUE(flight.fadeOutStarted);
    EXPECT_EQ(audio->started("coin_land"), 0);
    d().seconds(0.12);  // landed
    EXPECT_FALSE(flight.active);
    EXPECT_EQ(audio->started("coin_land"), 1);
    engine::Vec2 at = coin->rect().worldPosition();
    EXPECT_NEAR(at.x, target().x, 1.0);
    EXPECT_NEAR(at.y, target().y, 1.0);
    d().seconds(0.3);  // the fade-out ends and takes the coin away
    EXPECT_FALSE(ref);
}

TEST_F(Coins, CoinsBurstAroundTheStartWithinTheSpread) {
    const engine::Vec2 from{300, 600};
    gold().SpawnCoins(60, FlyingGold::Vec3{from.x, from.y, 0});
    d().frame();
    float s = scale();
    bool spreadX = false;
    for (auto* c : coins()) {
        engine::Vec2 p = c->requireComponent<CoinFlightState>().path.p0;
        EXPECT_LE(std::fabs(p.x - from.x), 75 * s + 0.01f);
        EXPECT_LE(std::fabs(p.y - from.y), 25 * s + 0.01f);
        // Without this, coins all sitting exactly on the start would pass the two limits above.
        spreadX = spreadX || std::fabs(p.x - from.x) > 10 * s;
    }
    EXPECT_TRUE(spreadX);
}

TEST_F(Coins, TheCounterFollowsTheLandingCoins) {
    auto& counter = d().object("ButtonShop/GoldText").requireComponent<GoldCounter>();
    EXPECT_EQ(d().text("ButtonShop/GoldText"), "100");
    account().SetValue("funds.gold", 1300, nullptr);  // the gold arrives at once ...
    // Requested with no frame after the account change; otherwise the counter would take the gold
    // as coming without coins and start counting up.
    gold().SpawnCoins(1200, FlyingGold::Vec3{270, 700, 0});
    d().seconds(0.5);
    EXPECT_EQ(counter.Shown(), 100);  // ... the counter waits for the coins
    long long last = counter.Shown();
    bool rose = false;
    for (int i = 0; i < 60; ++i) {
        d().frame();
        EXPECT_GE(counter.Shown(), last);
        // Needs a value strictly between the old and new amounts, so a single jump from 100 to
        // 1300 fails.
        rose = rose || (counter.Shown() > 100 && counter.Shown() < 1300);
        last = counter.Shown();
    }
    EXPECT_TRUE(rose);
    d().seconds(0.5);
    EXPECT_EQ(d().text("ButtonShop/GoldText"), "1,300");
    // Spending shows at once.
    account().SetValue("funds.gold", 1000, nullptr);
    d().frame();
    EXPECT_EQ(d().text("ButtonShop/GoldText"), "1,000");
    // Gold without coins counts up quickly.
    account().SetValue("funds.gold", 1050, nullptr);
    // The same half second that left the counter at 100 while coins were in flight is enough here
    // to finish.
    d().seconds(0.5);
    EXPECT_EQ(d().text("ButtonShop/GoldText"), "1,050");
}

TEST(GoldCounterFormat, ThousandsSeparators) {
    const std::pair<long long, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {1250, "1,250"}, {1234567, "1,234,567"}, {-4500, "-4,500"}};
    for (auto& [v, s] : cases) EXPECT_EQ(GoldCounter::Format(v), s);
}

} // namespace
} // namespace uitest
