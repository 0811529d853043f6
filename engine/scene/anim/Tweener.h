#pragma once
// Tweens started from code: move an object (in its parent's space, or in
// window space along a Bézier curve), scale, rotate, resize, fade or tint it,
// or drive any value, over a duration with an easing curve. Each tween
// belongs to an object and stops when the object is destroyed. The world runs
// them once per frame after the components' update.
//
//   auto& tw = world.tweens();
//   tw.moveAlong(letter, Bezier::quadratic(from, control, to), 0.33f,
//                {.ease = Ease::QuadOut, .onComplete = [=] { tile->Reveal(true); }});

#include "engine/scene/Math.h"
#include "engine/scene/Ref.h"
#include "engine/scene/anim/Bezier.h"
#include "engine/scene/anim/Easing.h"

#include <functional>
#include <memory>
#include <vector>

namespace engine {

class GameObject;

struct TweenOptions {
    float delay = 0;
    Ease ease = Ease::QuadOut;
    bool unscaledTime = false;
    std::function<void()> onComplete;
};

class Tweener {
public:
    using Options = TweenOptions;
    using Id = int;

    // apply(easedProgress, first): `first` is true on the first step, when the
    // tween should capture its start values.
    Id value(GameObject* owner, float duration, std::function<void(float eased, bool first)> apply, Options o = {});
    Id move(GameObject* o, Vec2 anchoredTo, float duration, Options opt = {});
    // The pivot to a window point.
    Id moveWorld(GameObject* o, Vec2 worldTo, float duration, Options opt = {});
    // The pivot along a curve in window space.
    Id moveAlong(GameObject* o, Bezier worldPath, float duration, Options opt = {});
    Id scaleTo(GameObject* o, Vec2 to, float duration, Options opt = {});
    Id rotateTo(GameObject* o, float degrees, float duration, Options opt = {});
    Id sizeTo(GameObject* o, Vec2 sizeDelta, float duration, Options opt = {});
    // The object's CanvasGroup alpha, else its graphic's alpha.
    Id fadeTo(GameObject* o, float alpha, float duration, Options opt = {});
    Id colorTo(GameObject* o, Color to, float duration, Options opt = {});

    // Stops a tween; with complete it jumps to the end and calls onComplete.
    void kill(Id id, bool complete = false);
    void killAll(GameObject* owner, bool complete = false);
    bool isRunning(Id id) const;
    size_t count() const;

    void update(double dt, double unscaledDt);
    void clear();

private:
    struct Tween {
        Id id;
        Ref<GameObject> owner;
        float duration, delay, elapsed = 0;
        Ease ease;
        bool unscaled;
        bool started = false;
        bool dead = false;
        std::function<void(float, bool)> apply;
        std::function<void()> onComplete;
    };
    void finish(Tween& t);
    std::vector<std::unique_ptr<Tween>> _tweens;
    Id _next = 0;
    int _updating = 0;
};

} // namespace engine
