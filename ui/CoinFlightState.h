#pragma once
// CoinFlightState — one flying coin: along a cubic Bézier curve from where it
// was spawned to the gold counter in exactly one second, leaving horizontally
// and arriving vertically. At 85 % of the way it sets its animator's
// "FadeOut" trigger; on arrival it plays COIN_LAND; when the fade-out state
// ends the coin is destroyed.

#include "engine/scene/Component.h"
#include "engine/scene/Math.h"
#include "engine/scene/anim/Bezier.h"

#include <functional>

class CoinFlightState : public engine::Component {
public:
    static constexpr float FLIGHT_SECONDS = 1.0f;
    static constexpr float FADE_AT = 0.85f;
    static constexpr const char* FADE_STATE = "FadeOut";

    engine::Bezier path;
    float elapsedTime = 0;
    bool active = true;
    bool fadeOutStarted = false;
    engine::Vec2 _targetPos;

    // Builds the path from the coin's current window position.
    void Begin(engine::Vec2 startWindowPos, engine::Vec2 targetWindowPos);
    // Called once when the coin lands, or when it is destroyed before it
    // landed.
    std::function<void()> onDone;

    const char* typeName() const override { return "CoinFlightState"; }

protected:
    void start() override;
    void update() override;
    void onDestroy() override;

private:
    void done();
    void step(float dt);
    bool _begun = false;
    int _fadeListener = 0;
};
