#pragma once
// Keeps its object over the window's safe area (the part not covered by
// notches or system bars): its anchors follow the safe area, its offsets are
// zero. Meant for a direct child of a root canvas. With a maxAspect (width /
// height) it is also kept no wider than that, centred: a portrait layout in
// a landscape window stays one portrait column at its full height. It also
// keeps above the band the game reserves at the window's bottom
// (World::reserveBottom), keeping the width the whole safe area gives.

#include "engine/scene/Component.h"
#include "engine/scene/ui/LayoutController.h"

namespace engine {

class SafeArea : public Component, public LayoutController {
public:
    bool controllerEnabled() const override { return enabled(); }
    void beforeLayout(GameObject& self, const Rect& parentRect) override;
    const char* typeName() const override { return "SafeArea"; }
    float maxAspect() const { return _maxAspect; }
    void setMaxAspect(float a) { _maxAspect = a; }

private:
    float _maxAspect = 0;  // 0: as wide as the safe area
};

} // namespace engine
