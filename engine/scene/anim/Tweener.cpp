/*
 * Runs time-based animations held in one list. The named starters wrap a property change in a
 * closure and hand it to value(), which only queues it; update() later advances the clock, eases
 * the progress and calls the closure. A tween that ends or is killed is just marked dead, and the
 * outermost update() erases it, so indices and references stay valid while callbacks run.
 */
#include "engine/scene/anim/Tweener.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/ui/CanvasGroup.h"
#include "engine/scene/ui/Graphic.h"

#include <algorithm>

namespace engine {

Tweener::Id Tweener::value(GameObject* owner, float duration, std::function<void(float, bool)> apply, Options o) {
    auto t = std::make_unique<Tween>();
    // Ids start at 1, so 0 can stand for no tween.
    t->id = ++_next;
    t->owner = owner;
    // A zero duration is allowed: update() then goes straight to progress 1 on the first step
    // after the delay.
    t->duration = std::max(0.f, duration);
    t->delay = std::max(0.f, o.delay);
    t->ease = o.ease;
    t->unscaled = o.unscaledTime;
    t->apply = std::move(apply);
    t->onComplete = std::move(o.onComplete);
    _tweens.push_back(std::move(t));
    return _next;
}

Tweener::Id Tweener::move(GameObject* o, Vec2 to, float d, Options opt) {
    Ref<GameObject> r(o);
    return value(o, d, [r, to, from = Vec2{}](float e, bool first) mutable {
        if (!r) return;
        // The start is read on the first step, not at the call, so a delayed tween sets off from
        // wherever the object is by then.
        if (first) from = r->rect().anchoredPosition;
        r->rect().anchoredPosition = Vec2::lerp(from, to, e);
    }, std::move(opt));
}

Tweener::Id Tweener::moveWorld(GameObject* o, Vec2 to, float d, Options opt) {
    Ref<GameObject> r(o);
    return value(o, d, [r, to, from = Vec2{}](float e, bool first) mutable {
        if (!r) return;
        if (first) from = r->rect().worldPosition();
        // Both ends are window points and the position is set anew on each step, so a parent that
        // moves meanwhile does not shift the path.
        r->rect().setWorldPosition(Vec2::lerp(from, to, e));
    }, std::move(opt));
}

Tweener::Id Tweener::moveAlong(GameObject* o, Bezier path, float d, Options opt) {
    Ref<GameObject> r(o);
    return value(o, d, [r, path](float e, bool) {
        // No start value is captured: the object jumps to the curve's own start on the first step.
        if (r) r->rect().setWorldPosition(path.at(e));
    }, std::move(opt));
}

Tweener::Id Tweener::scaleTo(GameObject* o, Vec2 to, float d, Options opt) {
    Ref<GameObject> r(o);
    return value(o, d, [r, to, from = Vec2{}](float e, bool first) mutable {
        if (!r) return;
        if (first) from = r->rect().scale;
        r->rect().scale = Vec2::lerp(from, to, e);
    }, std::move(opt));
}

Tweener::Id Tweener::rotateTo(GameObject* o, float to, float d, Options opt) {
    Ref<GameObject> r(o);
    return value(o, d, [r, to, from = 0.f](float e, bool first) mutable {
        if (!r) return;
        if (first) from = r->rect().rotation;
        // Plain interpolation without wrapping: from 350 to 10 degrees turns back through 340, not
        // forward through 20.
        r->rect().rotation = from + (to - from) * e;
    }, std::move(opt));
}

Tweener::Id Tweener::sizeTo(GameObject* o, Vec2 to, float d, Options opt) {
    Ref<GameObject> r(o);
    return value(o, d, [r, to, from = Vec2{}](float e, bool first) mutable {
        if (!r) return;
        if (first) from = r->rect().sizeDelta;
        r->rect().sizeDelta = Vec2::lerp(from, to, e);
    }, std::move(opt));
}

Tweener::Id Tweener::fadeTo(GameObject* o, float to, float d, Options opt) {
    Ref<GameObject> r(o);
    return value(o, d, [r, to, from = 0.f](float e, bool first) mutable {
        if (!r) return;
        // Looked up on each step, so a CanvasGroup added midway takes over from the graphic.
        auto* g = r->getComponent<CanvasGroup>();
        auto* gr = g ? nullptr : r->getComponent<Graphic>();
        if (first) from = g ? g->alpha() : (gr ? gr->alpha() : 1.f);
        float a = from + (to - from) * e;
        if (g) g->setAlpha(a);
        else if (gr) gr->setAlpha(a);
    }, std::move(opt));
}

Tweener::Id Tweener::colorTo(GameObject* o, Color to, float d, Options opt) {
    Ref<GameObject> r(o);
    return value(o, d, [r, to, from = Color{}](float e, bool first) mutable {
        if (!r) return;
        auto* gr = r->getComponent<Graphic>();
        if (!gr) return;
        if (first) from = gr->color();
        gr->setColor(Color::lerp(from, to, e));
    }, std::move(opt));
}

void Tweener::finish(Tween& t) {
    // Marked dead before the callback, so inside it isRunning() is false and another kill() of
    // this id does nothing.
    t.dead = true;
    if (t.onComplete) {
        auto cb = std::move(t.onComplete);
        t.onComplete = nullptr;
        cb();
    }
}

void Tweener::kill(Id id, bool complete) {
    for (auto& t : _tweens)
        if (t->id == id && !t->dead) {
            if (complete && t->owner) {
                // A tween that never started gets first = true here, so it still captures its
                // start value before jumping to the end.
                t->apply(1.f, !t->started);
                finish(*t);
            }
            t->dead = true;
        }
}

void Tweener::killAll(GameObject* owner, bool complete) {
    // By index, since a completion callback may start tweens and make the vector reallocate; t
    // itself stays put because the list holds pointers.
    for (size_t i = 0; i < _tweens.size(); ++i) {
        Tween& t = *_tweens[i];
        if (t.dead || t.owner.get() != owner) continue;
        if (complete) {
            t.apply(1.f, !t.started);
            finish(t);
        }
        t.dead = true;
    }
}

bool Tweener::isRunning(Id id) const {
    return std::any_of(_tweens.begin(), _tweens.end(), [id](auto& t) { return t->id == id && !t->dead; });
}

size_t Tweener::count() const {
    return static_cast<size_t>(std::count_if(_tweens.begin(), _tweens.end(), [](auto& t) { return !t->dead; }));
}

void Tweener::update(double dt, double udt) {
    ++_updating;
    // Fixing n also keeps a callback that restarts its own tween from looping within one frame.
    size_t n = _tweens.size();  // tweens started by callbacks begin next frame
    for (size_t i = 0; i < n; ++i) {
        Tween& t = *_tweens[i];
        if (t.dead) continue;
        if (!t.owner) {
            t.dead = true;
            continue;
        }
        t.elapsed += static_cast<float>(t.unscaled ? udt : dt);
        if (t.elapsed < t.delay) continue;
        float local = t.elapsed - t.delay;
        // With delay 0.2, duration 0.5 and elapsed 0.45, local is 0.25 and p is 0.5, which QuadOut
        // eases to 0.75.
        float p = t.duration > 0 ? std::min(1.f, local / t.duration) : 1.f;
        bool first = !t.started;
        t.started = true;
        t.apply(ease(t.ease, p), first);
        // apply may have killed this tween; the second check keeps onComplete from running after
        // that.
        if (p >= 1 && !_tweens[i]->dead) finish(*_tweens[i]);
    }
    // A callback may call update() again; only the outermost call erases, as the outer loops still
    // index the list.
    if (--_updating == 0) std::erase_if(_tweens, [](auto& t) { return t->dead; });
}

void Tweener::clear() { _tweens.clear(); }

} // namespace engine
