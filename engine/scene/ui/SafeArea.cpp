#include "engine/scene/ui/SafeArea.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

#include <algorithm>

namespace engine {

void SafeArea::beforeLayout(GameObject& self, const Rect& parentRect) {
    Vec2 screen = world().screenSize();
    Rect safe = world().safeArea();
    auto& rt = self.rect();
    if (screen.x <= 0 || screen.y <= 0) return;
    rt.anchorMin = {safe.x / screen.x, safe.y / screen.y};
    rt.anchorMax = {(safe.x + safe.w) / screen.x, (safe.y + safe.h) / screen.y};
    rt.sizeDelta = {0, 0};
    rt.anchoredPosition = {0, 0};
    if (_maxAspect > 0) {
        float w = parentRect.w * (rt.anchorMax.x - rt.anchorMin.x);
        float h = parentRect.h * (rt.anchorMax.y - rt.anchorMin.y);
        if (h > 0 && w > h * _maxAspect) rt.sizeDelta.x = h * _maxAspect - w;
    }
    // The band the game covers at the bottom shortens the area from below;
    // the width stays as the whole safe area allows.
    const float bottom = std::min(safe.y + safe.h, screen.y - world().reservedBottom());
    rt.anchorMax.y = std::max(rt.anchorMin.y, bottom / screen.y);
}

} // namespace engine
