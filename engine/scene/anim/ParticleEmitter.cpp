/*
 * Simulates and draws a pool of short-lived particles. play() and update() both spawn through
 * emit(), which takes the next free slot; update() then ages and moves the live ones, and draw()
 * works out size, colour and alpha from each particle's age. Live particles fill the first _alive
 * slots of _particles, in no meaningful order.
 */
#include "engine/scene/anim/ParticleEmitter.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/render/Renderer.h"
#include "engine/scene/render/Sprite.h"
#include "engine/time/Time.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace engine {

float ParticleEmitter::Range::pick(std::minstd_rand& rng) const {
    // The distribution needs min <= max, so an empty or reversed range gives min.
    if (max <= min) return min;
    std::uniform_real_distribution<float> d(min, max);
    return d(rng);
}

void ParticleEmitter::setSettings(const Settings& s) {
    _s = s;
    _particles.resize(static_cast<size_t>(std::max(1, _s.maxParticles)));
    // Shrinking the pool drops the particles beyond it: 40 alive with room for 16 leaves the first
    // 16.
    _alive = std::min(_alive, static_cast<int>(_particles.size()));
}

void ParticleEmitter::awake() { _particles.resize(static_cast<size_t>(std::max(1, _s.maxParticles))); }

void ParticleEmitter::onEnable() {
    if (_s.playOnEnable) play();
}

void ParticleEmitter::play() {
    emit(_s.burst);
    _emitLeft = _s.emitDuration;
    _emitCarry = 0;
}

void ParticleEmitter::emit(int count) {
    if (_particles.empty()) _particles.resize(static_cast<size_t>(std::max(1, _s.maxParticles)));
    const float pi = 3.14159265358979f;
    // Bounded by the storage, not by maxParticles, which settings() can change without a resize. A
    // full pool drops the rest of the burst.
    for (int i = 0; i < count && _alive < static_cast<int>(_particles.size()); ++i) {
        Particle& p = _particles[static_cast<size_t>(_alive++)];
        float dir = (_s.angle + Range{-_s.spread * 0.5f, _s.spread * 0.5f}.pick(_rng)) * pi / 180.f;
        float sp = _s.speed.pick(_rng);
        p.pos = {0, 0};
        // Zero degrees points up because y grows downwards; 90 gives (sp, 0).
        p.vel = {std::sin(dir) * sp, -std::cos(dir) * sp};
        p.age = 0;
        // draw() divides by life, so it must stay above zero.
        p.life = std::max(0.01f, _s.lifetime.pick(_rng));
        p.size = _s.startSize.pick(_rng);
        p.rot = Range{0, 360}.pick(_rng);
        p.spin = _s.spin.pick(_rng);
    }
}

void ParticleEmitter::update() {
    float dt = static_cast<float>(Time::deltaTime);
    if (_emitLeft > 0 && _s.rate > 0) {
        float span = std::min(dt, _emitLeft);
        _emitLeft -= dt;
        // Fractions carry over between frames: at 30 per second and a dt of 0.016 each frame adds
        // 0.48, so the third reaches 1.44, emits one and keeps 0.44.
        _emitCarry += span * _s.rate;
        int n = static_cast<int>(_emitCarry);
        _emitCarry -= static_cast<float>(n);
        emit(n);
    } else if (_emitLeft > 0) {
        _emitLeft -= dt;
    }
    for (int i = 0; i < _alive;) {
        Particle& p = _particles[static_cast<size_t>(i)];
        p.age += dt;
        if (p.age >= p.life) {
            // The last live particle fills the gap; i stays put so that one is stepped this frame
            // too.
            p = _particles[static_cast<size_t>(--_alive)];
            continue;
        }
        p.vel += _s.gravity * dt;
        p.pos += p.vel * dt;
        p.rot += p.spin * dt;
        ++i;
    }
}

void ParticleEmitter::draw(Renderer& r, const DrawEntry& e) {
    if (_alive == 0) return;
    const Affine& m = rectTransform().worldMatrix();
    Color base = drawColor(e);
    SDL_Texture* tex = nullptr;
    Rect src;
    if (_sprite) {
        float s = _raster.pick(m.uniformScale());
        // One texture serves the whole effect, so it is sized for the largest start size.
        int px = std::max(1, static_cast<int>(std::ceil(_s.startSize.max * s)));
        tex = r.texture(_sprite, px, px);
        if (!tex) return;
        int tw = px, th = px;  // a stand-in while this size is being rasterised has its own
        if (_sprite->isVector()) SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
        Vec2 ss = _sprite->isVector() ? Vec2{static_cast<float>(tw), static_cast<float>(th)} : _sprite->size();
        src = {0, 0, ss.x, ss.y};
    }
    for (int i = 0; i < _alive; ++i) {
        const Particle& p = _particles[static_cast<size_t>(i)];
        float t = p.age / p.life;
        // With endScale 0.3, a size of 32 is 32 * 0.65 = 20.8 half way through life.
        float size = p.size * (1 + (_s.endScale - 1) * t);
        Color c = base * Color::lerp(Color::white(), _s.endColor, t);
        c.a *= _s.startAlpha + (_s.endAlpha - _s.startAlpha) * t;
        // Applied right to left: turn about the particle's own centre, move to its position, then
        // the object's transform.
        Affine pm = m * Affine::translate(p.pos) * Affine::rotate(p.rot);
        Rect local{-size * 0.5f, -size * 0.5f, size, size};
        if (tex) r.drawTexture(tex, src, pm, local, c);
        else r.fillRect(pm, local, c);
    }
}

} // namespace engine
