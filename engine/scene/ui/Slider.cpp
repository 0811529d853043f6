/*
 * Keeps a number within a range and shows it through anchors. Presses and drags become a fraction
 * along the track, and setValue turns the resulting value into a stored one and announces it. The
 * fill and handle are not touched then: layoutChildren reads the value back and rewrites their
 * anchors.
 */
#include "engine/scene/ui/Slider.h"

#include "engine/scene/GameObject.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Slider::setRange(float mn, float mx) {
    _min = mn;
    _max = mx;
    // Fits the old value into the new range without a signal: 15 becomes 10 when the range is set
    // to 0..10.
    setValue(_value, false);
}

void Slider::setValue(float v, bool notify) {
    // The range may run backwards, with _min above _max, but clamp needs its bounds in order.
    float lo = std::min(_min, _max), hi = std::max(_min, _max);
    v = std::clamp(v, lo, hi);
    if (_whole) v = std::round(v);
    // Compared after rounding, so with whole numbers a drag from 3.2 to 3.4 stays at 3 and fires
    // nothing.
    if (v == _value) return;
    _value = v;
    if (notify) onValueChanged.invoke(v);
}

float Slider::normalizedValue() const {
    if (_max == _min) return 0;
    return std::clamp((_value - _min) / (_max - _min), 0.f, 1.f);
}

void Slider::setNormalizedValue(float n, bool notify) { setValue(_min + (_max - _min) * n, notify); }

void Slider::layoutChildren(GameObject&) {
    float n = normalizedValue();
    bool horizontal = _dir == Direction::LeftToRight || _dir == Direction::RightToLeft;
    bool reversed = _dir == Direction::RightToLeft || _dir == Direction::BottomToTop;
    if (GameObject* f = _fill.get()) {
        auto& rt = f->rect();
        if (horizontal) {
            rt.anchorMin = {reversed ? 1 - n : 0.f, 0};
            // At n = 0.25 a reversed fill spans 0.75 to 1, growing from the far end.
            rt.anchorMax = {reversed ? 1.f : n, 1};
        } else {
            rt.anchorMin = {0, reversed ? 1 - n : 0.f};
            rt.anchorMax = {1, reversed ? 1.f : n};
        }
    }
    if (GameObject* h = _handle.get()) {
        auto& rt = h->rect();
        float at = reversed ? 1 - n : n;
        if (horizontal) {
            rt.anchorMin = {at, 0};
            rt.anchorMax = {at, 1};
        } else {
            rt.anchorMin = {0, at};
            rt.anchorMax = {1, at};
        }
    }
}

void Slider::followPointer(Vec2 p) {
    // Along the fill's parent when there is one, else along the slider.
    GameObject* area = _fill ? _fill->parent() : nullptr;
    // The fill's anchors are fractions of its parent, so measuring there puts the fill's edge
    // under the pointer.
    const RectTransform& rt = area ? area->rect() : rectTransform();
    Vec2 local = rt.worldToLocal(p);
    const Rect& r = rt.rect();
    float n;
    switch (_dir) {
    case Direction::LeftToRight: n = (local.x - r.x) / r.w; break;
    case Direction::RightToLeft: n = 1 - (local.x - r.x) / r.w; break;
    case Direction::TopToBottom: n = (local.y - r.y) / r.h; break;
    default: n = 1 - (local.y - r.y) / r.h; break;
    }
    // An area of zero size divides by zero above; the value is then left as it was.
    if (!std::isfinite(n)) return;
    setNormalizedValue(std::clamp(n, 0.f, 1.f));
}

void Slider::onPointerDown(const PointerEvent& e) {
    Selectable::onPointerDown(e);
    if (isInteractable()) followPointer(e.position);
}

void Slider::onDrag(const PointerEvent& e) {
    if (isInteractable()) followPointer(e.position);
}

} // namespace engine
