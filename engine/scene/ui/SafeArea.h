#pragma once
// Keeps its object over the window's safe area (the part not covered by
// notches or system bars): its anchors follow the safe area, its offsets are
// zero. Meant for a direct child of a root canvas.

#include "engine/scene/Component.h"
#include "engine/scene/ui/LayoutController.h"

namespace engine {

class SafeArea : public Component, public LayoutController {
public:
    bool controllerEnabled() const override { return enabled(); }
    void beforeLayout(GameObject& self, const Rect& parentRect) override;
    const char* typeName() const override { return "SafeArea"; }
};

} // namespace engine
