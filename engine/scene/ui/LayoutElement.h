#pragma once
// Per-child settings for the layout group above: leave the child out of the
// layout, or give it a preferred size other than its own (-1: its own).

#include "engine/scene/Component.h"

namespace engine {

class LayoutElement : public Component {
public:
    bool ignoreLayout = false;
    float preferredWidth = -1;
    float preferredHeight = -1;
    const char* typeName() const override { return "LayoutElement"; }
};

} // namespace engine
