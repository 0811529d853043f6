#pragma once
// A small particle effect: bursts (and optionally a steady rate) of sprites,
// or plain squares, that fly out from the object's pivot with a random speed
// and direction, fall with gravity, spin, and fade and scale over their life.
// Particles live in the emitter's local space (canvas units) and draw as the
// emitter's graphic. Storage is allocated once (maxParticles).

#include "engine/scene/render/RasterSize.h"
#include "engine/scene/ui/Graphic.h"

#include <memory>
#include <random>
#include <vector>

namespace engine {

class Sprite;

class ParticleEmitter : public Graphic {
public:
    struct Range {
        float min = 0, max = 0;
        float pick(std::minstd_rand& rng) const;
    };
    struct Settings {
        int burst = 12;                  // particles per play()
        float rate = 0;                  // further particles per second while playing
        float emitDuration = 0;          // how long the rate runs after play()
        Range lifetime{0.5f, 0.8f};      // seconds
        Range speed{200, 400};           // canvas units per second
        float angle = 0;                 // direction in degrees (0 up, clockwise)
        float spread = 360;              // full width of the cone of directions
        Vec2 gravity{0, 900};            // canvas units per second², down is +y
        Range startSize{24, 32};         // canvas units
        float endScale = 0.3f;           // size at the end of life, as a fraction
        float startAlpha = 1, endAlpha = 0;
        Range spin{-180, 180};           // degrees per second
        Color endColor{1, 1, 1, 1};      // multiplies the colour towards the end
        int maxParticles = 64;
        bool playOnEnable = false;
    };

    ParticleEmitter() { _raycast = false; }

    Settings& settings() { return _s; }
    void setSettings(const Settings& s);
    const std::shared_ptr<Sprite>& sprite() const { return _sprite; }
    void setSprite(std::shared_ptr<Sprite> s) { _sprite = std::move(s); }
    void setSeed(unsigned seed) { _rng.seed(seed); }

    // A burst, and the rate for emitDuration.
    void play();
    void emit(int count);
    void stop() { _emitLeft = 0; }
    void clear() { _alive = 0; }
    int aliveCount() const { return _alive; }
    bool isPlaying() const { return _alive > 0 || _emitLeft > 0; }
    // How long one play() lasts until its last particle can have died.
    float duration() const { return _s.emitDuration + _s.lifetime.max; }

    void draw(Renderer& r, const DrawEntry& e) override;
    bool hitTest(Vec2) const override { return false; }
    const char* typeName() const override { return "ParticleEmitter"; }

protected:
    void awake() override;
    void onEnable() override;
    void update() override;

private:
    struct Particle {
        Vec2 pos, vel;
        float age, life, size, rot, spin;
    };
    Settings _s;
    std::shared_ptr<Sprite> _sprite;
    std::vector<Particle> _particles;
    int _alive = 0;
    float _emitLeft = 0, _emitCarry = 0;
    std::minstd_rand _rng{12345};
    RasterSize _raster;
};

} // namespace engine
