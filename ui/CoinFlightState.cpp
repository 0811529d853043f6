/*
 * Carries one coin along a curve and reports its end through onDone. Begin lays the path and
 * resets the clock, then update passes each frame's time to step, which places the coin, starts
 * the fade and finishes on landing. Landing and destruction both go through done, so whoever
 * counts coins hears of each one.
 */
#include "ui/CoinFlightState.h"

#include "audio/content/Events.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/anim/Animator.h"
#include "engine/time/Time.h"
#include "ui/ScreenSpace.h"

#include <algorithm>

void CoinFlightState::Begin(engine::Vec2 start, engine::Vec2 target) {
    _targetPos = target;
    engine::Vec2 corner{target.x, start.y};
    // The corner pulls both ends of the curve. From (0, 600) to (800, 100) it is (800, 600),
    // giving inner control points (400, 600) and (800, 350).
    path = engine::Bezier::cubicCurve(start, engine::Vec2::lerp(start, corner, 0.5f),
                                      engine::Vec2::lerp(corner, target, 0.5f), target);
    elapsedTime = 0;
    active = true;
    fadeOutStarted = false;
    _begun = true;
}

void CoinFlightState::start() {
    // A path laid by Begin before start is kept.
    if (!_begun) Begin(gameObject().rect().worldPosition(), _targetPos);
    if (auto* anim = getComponent<engine::Animator>())
        _fadeListener = anim->onFinished(FADE_STATE, [this] {
            if (!gameObject().destroyed()) world().destroy(&gameObject());
        });
}

void CoinFlightState::update() { step(static_cast<float>(engine::Time::deltaTime)); }

void CoinFlightState::step(float dt) {
    if (!active) return;
    elapsedTime += dt;
    float t = std::clamp(elapsedTime, 0.0f, 1.0f);
    ScreenSpace::PlaceAtWindowPoint(gameObject(), path.at(t));
    if (t >= FADE_AT && !fadeOutStarted) {
        fadeOutStarted = true;
        auto* anim = getComponent<engine::Animator>();
        if (anim && anim->hasParameter(FADE_STATE)) anim->setTrigger(FADE_STATE);
    }
    if (t >= 1.0f) {
        active = false;
        Audio::Events::Play(Audio::Event::COIN_LAND);
        done();
        // A coin without a fade-out animation goes when it lands.
        auto* anim = getComponent<engine::Animator>();
        if (!anim || !anim->hasParameter(FADE_STATE)) world().destroy(&gameObject());
    }
}

void CoinFlightState::done() {
    if (!onDone) return;
    // Emptied before the call, so the later onDestroy finds nothing left to report.
    auto fn = std::move(onDone);
    onDone = nullptr;
    fn();
}

void CoinFlightState::onDestroy() { done(); }
