/*
 * Divides the offset from the centre by the scaled half-size, so both shapes compare against 1.
 */
#include "engine/scene/ui/HitArea.h"

#include "engine/scene/GameObject.h"

namespace engine {

bool HitArea::hitTest(Vec2 p) const {
    const Rect& r = rectTransform().rect();
    Vec2 c = r.center();
    float hw = r.w * 0.5f * _scale, hh = r.h * 0.5f * _scale;
    if (hw <= 0 || hh <= 0) return false;
    float dx = (p.x - c.x) / hw, dy = (p.y - c.y) / hh;
    // Half-open, so a point on the border between two touching rectangles hits just one.
    if (_shape == Shape::Rect) return dx >= -1 && dx < 1 && dy >= -1 && dy < 1;
    return dx * dx + dy * dy <= 1;
}

bool HitArea::containsWindowPoint(Vec2 p) const { return hitTest(rectTransform().worldToLocal(p)); }

} // namespace engine
