/*
 * Queues each gold request and lets a single coroutine spawn the coins in small groups. A request
 * raises _toSpawn, each spawned coin moves one from there to _inFlight, and the coin's onDone
 * lowers _inFlight again. The sum of both is what OnCoinLanded reports, so listeners can tell how
 * many landings are still to come.
 */
#include "ui/FlyingGold.h"

#include "audio/content/Events.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/ui/Image.h"
#include "ui/CoinFlightState.h"
#include "ui/ScreenSpace.h"

#include <algorithm>
#include <cmath>

FlyingGold* FlyingGold::Find(const engine::World& world) {
    engine::GameObject* o = world.find(OBJECT_NAME);
    return o ? o->getComponent<FlyingGold>() : nullptr;
}

FlyingGold::Vec3 FlyingGold::GetDefaultStart() const {
    return {0, 0.75f * world().screenSize().y, 0};
}

float FlyingGold::CanvasScale() const { return ScreenSpace::ScaleFor(gameObject()); }

void FlyingGold::SpawnCoins(int count, std::optional<Vec3> startPos, std::optional<engine::Vec2> spread) {
    // A count of 500 becomes 60 coins. Zero or less gives an empty request, which is still queued
    // but plays no sound.
    int n = std::min(count, MAX_COINS);
    if (n < 0) n = 0;
    if (count > 0) Audio::Events::Play(Audio::Event::COIN_LAUNCH, Audio::Params().Set("count", n));
    _toSpawn += n;
    _goldStreams.push_back({n, startPos.value_or(GetDefaultStart()), spread.value_or(GetDefaultSpread())});
    // The running routine checks the queue again after each request, so it picks this one up too.
    if (goldRoutine && gameObject().tasks().isRunning(goldRoutine)) return;
    goldRoutine = gameObject().tasks().start(SpawnRoutine(), "FlyingGold.SpawnRoutine");
    // A task that ran to its end in its first step has already cleared the
    // handle from inside; the runner's answer is the one to keep.
    if (!gameObject().tasks().isRunning(goldRoutine)) goldRoutine = {};
}

engine::Task FlyingGold::SpawnRoutine() {
    engine::Vec2 target;
    engine::Vec2 coinSize{90, 90};
    float scale = CanvasScale();
    if (engine::GameObject* gold = ScreenSpace::FindShown(world(), TARGET_OBJECT, TARGET_CHILD)) {
        target = gold->rect().worldPosition();
        engine::Rect px = gold->rect().worldBounds();
        // Bounds are in pixels but sizeDelta is in canvas units, hence the division by scale. An
        // icon 100 pixels wide at scale 2 gives coins 45 units wide, nine tenths of the icon.
        coinSize = engine::Vec2{px.w, px.h} * (0.9f / scale);
    } else {
        // No gold counter on screen: towards the top right corner.
        engine::Vec2 screen = world().screenSize();
        target = {screen.x * 0.85f, world().safeArea().y + screen.y * 0.06f};
    }
    int total = 0;
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    while (!_goldStreams.empty()) {
        GoldInfo info = _goldStreams.front();
        _goldStreams.pop_front();
        // Rounding up keeps a request within MAX_GROUPS. For 60 coins, 60 / 7 rounds up to 9, so
        // there are six groups of 9 and a last one of 6. Three coins give groups of 1.
        int perGroup = std::max(1, static_cast<int>(std::ceil(info.count / static_cast<double>(MAX_GROUPS))));
        for (int i = 1; i <= info.count; ++i) {
            float r1 = unit(_rand), r2 = unit(_rand);
            // Subtracting 0.5 centres the scatter on the start, so a spread of 150 units at scale
            // 2 reaches 150 pixels to either side.
            engine::Vec2 start{info.startPos.x + info.spread.x * scale * (r1 - 0.5f),
                               info.startPos.y + info.spread.y * scale * (r2 - 0.5f)};
            --_toSpawn;
            SpawnCoin(start, coinSize, target);
            if (i % perGroup == 0) co_await engine::waitSeconds(GROUP_WAIT_SECONDS);
        }
        total += info.count;
    }
    // Cleared before the event fires, so a listener that calls SpawnCoins starts a new routine.
    goldRoutine = {};
    OnCoinsSpawned.fire(total);
}

void FlyingGold::SpawnCoin(engine::Vec2 windowPos, engine::Vec2 sizeUnits, engine::Vec2 target) {
    engine::GameObject* coin = world().instantiate(coinTemplate, &gameObject());
    coin->rect().sizeDelta = sizeUnits;
    ScreenSpace::PlaceAtWindowPoint(*coin, windowPos);
    auto* flight = coin->getComponent<CoinFlightState>();
    if (!flight) flight = &coin->addComponent<CoinFlightState>();
    flight->Begin(windowPos, target);
    ++_inFlight;
    // The callback goes through a Ref and checks it, because a coin may end after this component
    // is gone.
    engine::Ref<FlyingGold> self(this);
    flight->onDone = [self] {
        if (FlyingGold* fg = self.get()) {
            if (fg->_inFlight > 0) --fg->_inFlight;
            fg->OnCoinLanded.fire(fg->CoinsOutstanding());
        }
    };
}

void FlyingGold::onDestroy() {
    _goldStreams.clear();
    _toSpawn = 0;
    goldRoutine = {};
}
