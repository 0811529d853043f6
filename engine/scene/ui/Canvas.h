#pragma once
// A root of drawing. A canvas on a root object fills the window: its
// rectangle is the window divided by the scale factor
// min(window width / reference width, window height / reference height),
// so a 1080×1920 reference layout fits any window, and the longer side gets
// the extra room. A canvas deeper in the hierarchy with overrideSorting draws
// its subtree in its own sorting order (higher on top) instead of in
// hierarchy order.

#include "engine/scene/Component.h"
#include "engine/scene/Math.h"

namespace engine {

class RectTransform;

class Canvas : public Component {
public:
    Vec2 referenceResolution() const { return _reference; }
    void setReferenceResolution(Vec2 r) { _reference = r; }
    int sortingOrder() const { return _sortingOrder; }
    void setSortingOrder(int order) { _sortingOrder = order; }
    bool overrideSorting() const { return _overrideSorting; }
    void setOverrideSorting(bool on) { _overrideSorting = on; }

    // Window pixels per canvas unit, as of the last layout pass.
    float scaleFactor() const { return _scale; }
    Vec2 windowToCanvas(Vec2 windowPoint) const { return windowPoint / _scale; }
    Vec2 canvasToWindow(Vec2 canvasPoint) const { return canvasPoint * _scale; }

    static float scaleFor(Vec2 reference, Vec2 window);
    // Lays a root canvas over the window.
    void driveRoot(RectTransform& rt, Vec2 window);

    const char* typeName() const override { return "Canvas"; }

private:
    Vec2 _reference{1080, 1920};
    int _sortingOrder = 0;
    bool _overrideSorting = false;
    float _scale = 1;
};

} // namespace engine
