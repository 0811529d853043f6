#pragma once
// Components that take part in the layout pass: before the object's own
// rectangle is computed (to set its own anchors or size: safe area, fit to
// content) and after it, before its children's (to place the children:
// layout groups).

#include "engine/scene/Math.h"

namespace engine {

class GameObject;

class LayoutController {
public:
    virtual ~LayoutController() = default;
    virtual bool controllerEnabled() const = 0;
    virtual void beforeLayout(GameObject& self, const Rect& parentRect) { (void)self; (void)parentRect; }
    virtual void layoutChildren(GameObject& self) { (void)self; }
};

} // namespace engine
