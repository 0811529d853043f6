/*
 * Fits a root canvas to the window.
 */
#include "engine/scene/ui/Canvas.h"

#include "engine/scene/RectTransform.h"

#include <algorithm>

namespace engine {

// The smaller ratio fits both axes: 1080×1920 in a 1080×2400 window gives min(1, 1.25) = 1. Empty
// sizes give 1, which keeps driveRoot's division valid.
float Canvas::scaleFor(Vec2 reference, Vec2 window) {
    if (reference.x <= 0 || reference.y <= 0 || window.x <= 0 || window.y <= 0) return 1;
    return std::min(window.x / reference.x, window.y / reference.y);
}

void Canvas::driveRoot(RectTransform& rt, Vec2 window) {
    _scale = scaleFor(_reference, window);
    Rect r{0, 0, window.x / _scale, window.y / _scale};
    Affine m = Affine::scale({_scale, _scale});
    rt.setComputed(r, m, m);
}

} // namespace engine
