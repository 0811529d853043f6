/*
 * Turns slot numbers into offsets on a circle and writes them to the rectangles of the items that
 * the shared layout group code collects.
 */
#include "engine/scene/ui/RadialLayoutGroup.h"

#include "engine/scene/GameObject.h"

#include <cmath>

namespace engine {

Vec2 RadialLayoutGroup::slotPosition(int i, int n) const {
    float st = step != 0 ? step : (n > 0 ? 360.f / static_cast<float>(n) : 0.f);
    float deg = startAngle + (counterClockwise ? -1.f : 1.f) * st * static_cast<float>(i);
    float rad = deg * 3.14159265358979f / 180.f;
    // With startAngle and step at 0, slot 1 of 4 sits at 90 degrees, which gives (radius, 0),
    // right of the centre.
    return {std::sin(rad) * radius, -std::cos(rad) * radius};
}

void RadialLayoutGroup::layoutChildren(GameObject& self) {
    LayoutGroup::layoutChildrenOf(self, _items);
    int n = static_cast<int>(_items.size());
    for (int i = 0; i < n; ++i) {
        auto& rt = _items[static_cast<size_t>(i)]->rect();
        rt.anchorMin = rt.anchorMax = {0.5f, 0.5f};
        rt.anchoredPosition = slotPosition(i, n);
    }
}

} // namespace engine
