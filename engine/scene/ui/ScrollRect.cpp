/*
 * Moves the content by rewriting its anchoredPosition, from drags, the wheel and the per-frame
 * update. Each of these proposes a position, asks overshoot how far that lies out of bounds, and
 * hands the corrected result to setContentPosition, which leaves a locked axis alone. While a drag
 * runs, update only measures the content's speed; afterwards that velocity drives the fling until
 * the content passes an edge and the spring back takes over.
 */
#include "engine/scene/ui/ScrollRect.h"

#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"

#include <algorithm>
#include <cmath>

namespace engine {

GameObject* ScrollRect::viewport() const {
    if (auto* v = _viewport.get()) return v;
    return &gameObject();
}

Vec2 ScrollRect::viewportPoint(Vec2 p) const { return viewport()->rect().worldToLocal(p); }

// The content must be set: callers check it first, as it is dereferenced here without a test.
Rect ScrollRect::contentBounds(Vec2 contentPos) const {
    GameObject* c = _content.get();
    const auto& rt = c->rect();
    // The content's rectangle in the viewport's space, at a given position.
    Vec2 shift = contentPos - rt.anchoredPosition;
    const Affine& m = rt.localMatrix();
    Rect r = rt.rect();
    // Only two opposite corners are mapped, so min and fabs below keep the size positive when the
    // matrix mirrors an axis.
    Vec2 a = m.apply(r.min()) + shift, b = m.apply(r.max()) + shift;
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
}

Vec2 ScrollRect::overshoot(Vec2 pos) const {
    Rect view = viewport()->rect().rect();
    Rect cb = contentBounds(pos);
    Vec2 off;
    // For a view from 0 to 100 and content 300 long, content starting at 20 gives -20, and content
    // starting at -250 ends at 50 and gives 50.
    auto axis = [](float cMin, float cSize, float vMin, float vSize) {
        if (cSize <= vSize) return vMin - cMin;  // short content: keep it at the start
        if (cMin > vMin) return vMin - cMin;
        float cMax = cMin + cSize, vMax = vMin + vSize;
        if (cMax < vMax) return vMax - cMax;
        return 0.f;
    };
    if (horizontal) off.x = axis(cb.x, cb.w, view.x, view.w);
    if (vertical) off.y = axis(cb.y, cb.h, view.y, view.h);
    return off;
}

void ScrollRect::setContentPosition(Vec2 p) {
    GameObject* c = _content.get();
    auto& rt = c->rect();
    if (!horizontal) p.x = rt.anchoredPosition.x;
    if (!vertical) p.y = rt.anchoredPosition.y;
    rt.anchoredPosition = p;
}

void ScrollRect::onPointerDown(const PointerEvent&) { _velocity = {}; }

void ScrollRect::onBeginDrag(const PointerEvent& e) {
    if (!_content) return;
    _dragging = true;
    _velocity = {};
    // From where the press began, so the content stays under the finger
    // even though the drag only starts after the threshold.
    _dragStartPointer = viewportPoint(e.pressPosition);
    _dragStartContent = _content->rect().anchoredPosition;
}

void ScrollRect::onDrag(const PointerEvent& e) {
    if (!_dragging || !_content) return;
    // Measured from the start of the drag, not from the last event, so the rubber band damps the
    // raw distance once and does not compound.
    Vec2 delta = viewportPoint(e.position) - _dragStartPointer;
    Vec2 pos = _dragStartContent + delta;
    Vec2 over = overshoot(pos);
    if (elastic) {
        // Rubber band: the further past the edge, the less it follows.
        Rect view = viewport()->rect().rect();
        auto rubber = [](float o, float size) {
            if (o == 0 || size <= 0) return 0.f;
            return (1 - 1 / (std::fabs(o) * 0.55f / size + 1)) * size * (o < 0 ? -1.f : 1.f);
        };
        // Adding over returns the content to the edge; subtracting the damped part lets it out
        // again. Pulled 100 past the edge of a 100-unit view, over is -100 and rubber about -35.5,
        // so the content rests 35.5 past the edge.
        pos.x += over.x - rubber(over.x, view.w);
        pos.y += over.y - rubber(over.y, view.h);
    } else {
        pos = pos + over;
    }
    setContentPosition(pos);
}

void ScrollRect::onEndDrag(const PointerEvent&) { _dragging = false; }

void ScrollRect::onScroll(const PointerEvent& e) {
    if (!_content) return;
    Vec2 pos = _content->rect().anchoredPosition;
    // Wheel up (positive y) shows what is above.
    if (vertical) pos.y += e.scroll.y * scrollSensitivity;
    // The sign is opposite to y: a positive scroll.x moves the content left and shows what lies to
    // its right.
    if (horizontal) pos.x -= e.scroll.x * scrollSensitivity;
    pos = pos + overshoot(pos);
    setContentPosition(pos);
    _velocity = {};
}

void ScrollRect::update() {
    GameObject* c = _content.get();
    if (!c) return;
    float dt = static_cast<float>(Time::unscaledDeltaTime);
    Vec2 pos = c->rect().anchoredPosition;
    if (!_dragging && dt > 0) {
        Vec2 over = overshoot(pos);
        for (int axis = 0; axis < 2; ++axis) {
            float& v = axis == 0 ? _velocity.x : _velocity.y;
            float& p = axis == 0 ? pos.x : pos.y;
            float o = axis == 0 ? over.x : over.y;
            if (o != 0) {
                if (elastic) {
                    // Ease back over about `elasticity` seconds.
                    float k = std::min(1.f, dt / std::max(elasticity, 1e-3f));
                    p += o * k;
                    // With less than half a unit to go, the rest is added too, so the easing ends
                    // exactly on the edge.
                    if (std::fabs(o * (1 - k)) < 0.5f) p += o * (1 - k);
                } else {
                    p += o;
                }
                v = 0;
            } else if (inertia && v != 0) {
                p += v * dt;
                // Raising the rate to dt makes the decay independent of frame rate: two
                // half-second frames slow it as much as one full second.
                v *= std::pow(decelerationRate, dt);
                if (std::fabs(v) < 1) v = 0;
            } else {
                v = 0;
            }
        }
        if (!inertia) _velocity = {};
        setContentPosition(pos);
    }
    if (_dragging && dt > 0 && _hasPrev) {
        Vec2 v = (pos - _prevContent) / dt;
        // Smoothed over several frames: at dt 0.02 the new speed counts for 20%. A finger held
        // still before release lets the velocity die away, so no fling follows.
        _velocity = Vec2::lerp(_velocity, v, std::min(1.f, dt * 10));
    }
    _prevContent = c->rect().anchoredPosition;
    _hasPrev = true;
}

// Content 300 high in a view 100 high, with its top 50 above the view's, gives 50 / 200 = 0.25. An
// axis on which the content fits gives 0.
Vec2 ScrollRect::normalizedPosition() const {
    if (!_content) return {};
    Rect view = viewport()->rect().rect();
    Rect cb = contentBounds(_content->rect().anchoredPosition);
    Vec2 n;
    if (cb.w > view.w) n.x = std::clamp((view.x - cb.x) / (cb.w - view.w), 0.f, 1.f);
    if (cb.h > view.h) n.y = std::clamp((view.y - cb.y) / (cb.h - view.h), 0.f, 1.f);
    return n;
}

void ScrollRect::setNormalizedPosition(Vec2 n) {
    if (!_content) return;
    Rect view = viewport()->rect().rect();
    Vec2 pos = _content->rect().anchoredPosition;
    Rect cb = contentBounds(pos);
    if (horizontal && cb.w > view.w) pos.x += (view.x - n.x * (cb.w - view.w)) - cb.x;
    if (vertical && cb.h > view.h) pos.y += (view.y - n.y * (cb.h - view.h)) - cb.y;
    setContentPosition(pos);
    _velocity = {};
}

} // namespace engine
