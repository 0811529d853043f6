#include "engine/scene/RectTransform.h"

#include <algorithm>

namespace engine {

void RectTransform::setInsets(float left, float top, float right, float bottom) {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    Vec2 omin{left, top}, omax{-right, -bottom};
    sizeDelta = omax - omin;
    anchoredPosition = omin + sizeDelta * pivot;
}

void RectTransform::compute(const Rect& parentRect, const Affine& parentWorld) {
    _parentRect = parentRect;
    _parentWorld = parentWorld;
    Vec2 pmin = parentRect.min(), psize = parentRect.size();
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
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, c[i].x); x1 = std::max(x1, c[i].x);
        y0 = std::min(y0, c[i].y); y1 = std::max(y1, c[i].y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace engine
