#pragma once
// Places the children's pivots evenly around a circle centred in the group:
// child i at angle startAngle + i × step (degrees; 0 is straight up, growing
// clockwise unless counterClockwise), at distance radius. A step of 0 spreads
// the children evenly over the full circle. Disabling the component leaves
// the children where they are (the wheel does so before shuffling letters).

#include "engine/scene/ui/LayoutGroup.h"

namespace engine {

class RadialLayoutGroup : public Component, public LayoutController {
public:
    float radius = 100;
    float startAngle = 0;
    float step = 0;
    bool counterClockwise = false;

    // The position (relative to the group's centre) of slot i of n.
    Vec2 slotPosition(int i, int n) const;
    bool controllerEnabled() const override { return enabled(); }
    void layoutChildren(GameObject& self) override;
    const char* typeName() const override { return "RadialLayout"; }

private:
    std::vector<GameObject*> _items;
};

} // namespace engine
