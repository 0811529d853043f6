/*
 * Turns anchors, pivot, offsets, scale and rotation into a local rectangle plus local and world
 * matrices. update() compares the current inputs with those stored by the last compute() and calls
 * compute() only on a difference; compute() stores the inputs and derives the results, which
 * worldCorners() and worldBounds() read. setWorldPosition() works backwards from the stored parent
 * values, so it relies on an earlier compute().
 */
#include "engine/scene/RectTransform.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace engine {

// With insets of 10 left and 20 right in a parent 200 wide, sizeDelta.x is -30, so the width is
// 170. A pivot of 0.5 then gives anchoredPosition.x = 10 - 15 = -5. Set the pivot first: the
// position depends on it.
void RectTransform::setInsets(float left, float top, float right, float bottom) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    Vec2 omin{left, top}, omax{-right, -bottom};
    sizeDelta = omax - omin;
    anchoredPosition = omin + sizeDelta * pivot;
}

namespace {
// Bit for bit: values that compare equal this way give the same result. The
// floats are compared as whole words, loaded straight from the objects (this
// runs for every object every frame).
template <class T> std::uint64_t bitDiff(const T& a, const T& b) {
    static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % sizeof(float) == 0, "floats only, no padding");
    const auto* pa = reinterpret_cast<const unsigned char*>(&a);
    const auto* pb = reinterpret_cast<const unsigned char*>(&b);
    std::uint64_t diff = 0;
    size_t i = 0;
    for (; i + 8 <= sizeof(T); i += 8) {
        std::uint64_t x, y;
        std::memcpy(&x, pa + i, 8);
        std::memcpy(&y, pb + i, 8);
        diff |= x ^ y;
    }
    // The size is a multiple of 4, so at most one float is left over; rotation is compared here
    // alone.
    if (i < sizeof(T)) {
        std::uint32_t x, y;
        std::memcpy(&x, pa + i, 4);
        std::memcpy(&y, pb + i, 4);
        diff |= x ^ y;
    }
    return diff;
}
} // namespace

bool RectTransform::update(const Rect& parentRect, const Affine& parentWorld) {
    const Inputs& last = _inputs;
    std::uint64_t diff = bitDiff(anchorMin, last.anchorMin) | bitDiff(anchorMax, last.anchorMax) |
                         bitDiff(pivot, last.pivot) | bitDiff(anchoredPosition, last.anchoredPosition) |
                         bitDiff(sizeDelta, last.sizeDelta) | bitDiff(scale, last.scale) |
                         bitDiff(rotation, last.rotation) | bitDiff(parentRect, _parentRect) |
                         bitDiff(parentWorld, _parentWorld);
    // _computed is needed too: setComputed() replaces the results but leaves the stored inputs,
    // which could still match.
    if (_computed && diff == 0) return false;
    compute(parentRect, parentWorld);
    return true;
}

void RectTransform::compute(const Rect& parentRect, const Affine& parentWorld) {
    _computed = true;
    _inputs = inputs();
    _parentRect = parentRect;
    _parentWorld = parentWorld;
    Vec2 pmin = parentRect.min(), psize = parentRect.size();
    // Parent from 0 to 200, anchors 0.25 and 0.75, sizeDelta 20, pivot 0.5: amin 50, amax 150,
    // size 120, ref 100.
    Vec2 amin = pmin + psize * anchorMin;
    Vec2 amax = pmin + psize * anchorMax;
    Vec2 size = (amax - amin) + sizeDelta;
    Vec2 ref = amin + (amax - amin) * pivot;  // the anchors' reference point
    Vec2 pivotPos = ref + anchoredPosition;
    _rect = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    if (rotation == 0)
        _local = Affine{scale.x, 0, 0, scale.y, pivotPos.x, pivotPos.y};
    else
        _local = Affine::translate(pivotPos) * Affine::rotate(rotation) * Affine::scale(scale);
    _world = parentWorld * _local;
}

void RectTransform::setComputed(const Rect& rect, const Affine& local, const Affine& world) {
    _computed = false;  // set from outside: the next update() computes
    _rect = rect;
    _local = local;
    _world = world;
}

void RectTransform::setWorldPosition(Vec2 world) {
    Vec2 inParent = _parentWorld.inverse().apply(world);
    Vec2 pmin = _parentRect.min(), psize = _parentRect.size();
    Vec2 amin = pmin + psize * anchorMin;
    Vec2 amax = pmin + psize * anchorMax;
    Vec2 ref = amin + (amax - amin) * pivot;
    // Reverses pivotPos = ref + anchoredPosition from compute().
    anchoredPosition = inParent - ref;
    // Keep the computed matrices in step until the next layout pass.
    compute(_parentRect, _parentWorld);
}

void RectTransform::worldCorners(Vec2 out[4]) const {
    out[0] = _world.apply({_rect.x, _rect.y});
    out[1] = _world.apply({_rect.x + _rect.w, _rect.y});
    out[2] = _world.apply({_rect.x + _rect.w, _rect.y + _rect.h});
    out[3] = _world.apply({_rect.x, _rect.y + _rect.h});
}

Rect RectTransform::worldBounds() const {
    Vec2 c[4];
    worldCorners(c);
    // Starts from a real corner; starting from zero would pull the origin into the bounds.
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, c[i].x); x1 = std::max(x1, c[i].x);
        y0 = std::min(y0, c[i].y); y1 = std::max(y1, c[i].y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace engine
