#pragma once
// Takes the pointer without drawing anything: the whole rectangle, or the
// ellipse inscribed in it (a round letter on the wheel).

#include "engine/scene/ui/Graphic.h"

namespace engine {

class HitArea : public Graphic {
public:
    enum class Shape { Rect, Ellipse };
    Shape shape() const { return _shape; }
    void setShape(Shape s) { _shape = s; }
    // Grows (>1) or shrinks (<1) the area around the rectangle's centre.
    float scale() const { return _scale; }
    void setScale(float s) { _scale = s; }

    bool hitTest(Vec2 local) const override;
    // Whether a window point lies inside (for components that poll the
    // pointer instead of receiving events).
    bool containsWindowPoint(Vec2 p) const;
    const char* typeName() const override { return "HitArea"; }

private:
    Shape _shape = Shape::Rect;
    float _scale = 1;
};

} // namespace engine
