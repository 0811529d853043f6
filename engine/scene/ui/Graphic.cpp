/*
 * Default pointer test: a local point hits when it lies inside the object's rectangle.
 */
#include "engine/scene/ui/Graphic.h"

#include "engine/scene/GameObject.h"

namespace engine {

bool Graphic::hitTest(Vec2 local) const { return rectTransform().rect().contains(local); }

} // namespace engine
