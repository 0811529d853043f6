#pragma once
// A quadratic or cubic Bézier curve, for things that fly along a curve
// (letters to their tiles, coins to the counter).

#include "engine/scene/Math.h"

namespace engine {

struct Bezier {
    Vec2 p0, p1, p2, p3;
    bool cubic = true;

    static Bezier quadratic(Vec2 start, Vec2 control, Vec2 end) { return {start, control, end, end, false}; }
    static Bezier cubicCurve(Vec2 start, Vec2 c1, Vec2 c2, Vec2 end) { return {start, c1, c2, end, true}; }

    Vec2 at(float t) const {
        float u = 1 - t;
        if (!cubic) return p0 * (u * u) + p1 * (2 * u * t) + p2 * (t * t);
        return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
    }
    Vec2 end() const { return cubic ? p3 : p2; }
};

} // namespace engine
