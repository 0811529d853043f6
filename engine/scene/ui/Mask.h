#pragma once
// Clips the object's descendants to its rectangle (its window-aligned bounds)
// for drawing and for the pointer: what is clipped away cannot be hit.

#include "engine/scene/Component.h"

namespace engine {

class Mask : public Component {
public:
    const char* typeName() const override { return "Mask"; }
};

} // namespace engine
