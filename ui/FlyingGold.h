#pragma once
// FlyingGold — shows a gold payment as a stream of coins flying from where the
// gold came from to the gold counter of the shop button ("ButtonShop/GoldImage").
// A component of the scene object "FlyingGold" (assets/layouts/popups.json),
// drawn above the popups. The coins are only a show: the caller adds the gold
// to the account itself.
//
//   flyingGold->SpawnCoins(500, Vec3{x, y, 0});   // 60 coins from (x, y)
//
// Positions are window pixels (y grows down), as RectTransform::worldPosition
// gives them; the spread is in canvas units around the start.

#include "core/EventBus.h"
#include "engine/scene/Component.h"
#include "engine/scene/Math.h"
#include "engine/tasks/TaskRunner.h"

#include <deque>
#include <optional>
#include <random>
#include <string>

namespace engine {
class GameObject;
class World;
}

class FlyingGold : public engine::Component {
public:
    struct Vec3 {
        float x = 0, y = 0, z = 0;
    };
    struct GoldInfo {
        int count = 0;
        Vec3 startPos;
        engine::Vec2 spread;
    };

    static constexpr int MAX_COINS = 60;
    static constexpr int MAX_GROUPS = 7;
    static constexpr double GROUP_WAIT_SECONDS = 0.1;
    static constexpr const char* OBJECT_NAME = "FlyingGold";
    // Where the coins fly to: the picture "GoldImage" of "ButtonShop".
    static constexpr const char* TARGET_OBJECT = "ButtonShop";
    static constexpr const char* TARGET_CHILD = "GoldImage";

    // The component on "FlyingGold" in the world, or nullptr.
    static FlyingGold* Find(const engine::World& world);

    // The coin template (set on the scene object).
    std::string coinTemplate = "Coin";
    // Fired with the number of coins spawned once every queued request has
    // been spawned.
    Pellix::EventBus<int> OnCoinsSpawned;

    // Fired each time a coin lands, with the number of coins still to land
    // (in flight, or queued and not spawned yet).
    Pellix::EventBus<int> OnCoinLanded;

    void SpawnCoins(int count, std::optional<Vec3> startPos = std::nullopt,
                    std::optional<engine::Vec2> spread = std::nullopt);
    // The left edge of the screen, three quarters of the way down.
    Vec3 GetDefaultStart() const;
    engine::Vec2 GetDefaultSpread() const { return {150, 50}; }

    bool IsSpawning() const { return static_cast<bool>(goldRoutine); }
    // Coins in the air plus coins asked for and not spawned yet.
    int CoinsOutstanding() const { return _inFlight + _toSpawn; }
    int CoinsInFlight() const { return _inFlight; }
    size_t QueuedRequests() const { return _goldStreams.size(); }
    // Seeds the coins' scatter (tests).
    void Seed(unsigned seed) { _rand.seed(seed); }

    const char* typeName() const override { return "FlyingGold"; }

    // The running spawn task, or none.
    engine::TaskHandle goldRoutine;

protected:
    void onDestroy() override;

private:
    engine::Task SpawnRoutine();
    void SpawnCoin(engine::Vec2 windowPos, engine::Vec2 sizeUnits, engine::Vec2 target);
    float CanvasScale() const;

    std::mt19937 _rand{std::random_device{}()};
    std::deque<GoldInfo> _goldStreams;
    int _inFlight = 0;
    int _toSpawn = 0;
};
