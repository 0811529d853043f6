#include "engine/scene/ui/SafeArea.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace engine {

void SafeArea::beforeLayout(GameObject& self, const Rect&) {
    Vec2 screen = world().screenSize();
    Rect safe = world().safeArea();
    auto& rt = self.rect();
    if (screen.x <= 0 || screen.y <= 0) return;
    rt.anchorMin = {safe.x / screen.x, safe.y / screen.y};
    rt.anchorMax = {(safe.x + safe.w) / screen.x, (safe.y + safe.h) / screen.y};
    rt.sizeDelta = {0, 0};
    rt.anchoredPosition = {0, 0};
}

} // namespace engine
