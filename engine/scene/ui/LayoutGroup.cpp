/*
 * Measures children and writes their rectangles. Fitting works upwards: beforeLayout asks for the
 * content size, which goes through preferredSizeOf into nested fitting groups. Placement works
 * downwards: layoutChildren needs the group's own rectangle already computed, measures the
 * children again and hands each result to place. The list _items is refilled at the start of every
 * measuring or placing call; a nested group refills its own list, so the loop over this one stays
 * valid.
 */
#include "engine/scene/ui/LayoutGroup.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/ui/LayoutElement.h"

#include <algorithm>

namespace engine {

void LayoutGroup::layoutChildrenOf(const GameObject& self, std::vector<GameObject*>& out) {
    out.clear();
    for (auto& c : self.children()) {
        if (!c->activeSelf() || c->destroyed()) continue;
        if (auto* le = c->roles().element; le && le->enabled() && le->ignoreLayout) continue;
        out.push_back(c.get());
    }
}

Vec2 LayoutGroup::preferredSizeOf(const GameObject& child) {
    Vec2 s = child.rect().sizeDelta;
    if (auto* g = child.roles().layoutGroup; g && g->enabled() && (g->fitWidth || g->fitHeight)) {
        Vec2 c = g->contentSize(child);
        if (g->fitWidth) s.x = c.x;
        if (g->fitHeight) s.y = c.y;
    }
    // Applied last, so a preferred size overrides even a fitted one; a negative value leaves the
    // axis alone.
    if (auto* le = child.roles().element; le && le->enabled()) {
        if (le->preferredWidth >= 0) s.x = le->preferredWidth;
        if (le->preferredHeight >= 0) s.y = le->preferredHeight;
    }
    return s;
}

void LayoutGroup::beforeLayout(GameObject& self, const Rect& parentRect) {
    if (!fitWidth && !fitHeight) return;
    Vec2 c = contentSize(self);
    auto& rt = self.rect();
    // sizeDelta is added to the span between the anchors: content 250 wide, anchors stretched over
    // a 400 wide parent, gives -150.
    Vec2 span = (rt.anchorMax - rt.anchorMin) * parentRect.size();
    if (fitWidth) rt.sizeDelta.x = c.x - span.x;
    if (fitHeight) rt.sizeDelta.y = c.y - span.y;
}

void LayoutGroup::place(GameObject& child, float x, float y, float w, float h) {
    auto& rt = child.rect();
    rt.anchorMin = rt.anchorMax = {0, 0};
    rt.sizeDelta = {w, h};
    // The position refers to the pivot, not the corner: x 10, width 100 and pivot 0.5 give 60.
    rt.anchoredPosition = {x + w * rt.pivot.x, y + h * rt.pivot.y};
}

Vec2 StackLayoutGroup::contentSize(const GameObject& self) const {
    layoutChildrenOf(self, _items);
    float main = 0, cross = 0;
    for (GameObject* c : _items) {
        Vec2 p = preferredSizeOf(*c);
        main += _horizontal ? p.x : p.y;
        cross = std::max(cross, _horizontal ? p.y : p.x);
    }
    if (_items.size() > 1) main += spacing * static_cast<float>(_items.size() - 1);
    if (_horizontal) return {main + padding.left + padding.right, cross + padding.top + padding.bottom};
    return {cross + padding.left + padding.right, main + padding.top + padding.bottom};
}

void StackLayoutGroup::layoutChildren(GameObject& self) {
    layoutChildrenOf(self, _items);
    if (_items.empty()) return;
    const Rect& r = self.rect().rect();
    float innerW = r.w - padding.left - padding.right;
    float innerH = r.h - padding.top - padding.bottom;
    float innerMain = _horizontal ? innerW : innerH;
    float innerCross = _horizontal ? innerH : innerW;
    bool controlMain = _horizontal ? controlChildWidth : controlChildHeight;
    bool controlCross = _horizontal ? controlChildHeight : controlChildWidth;
    bool expandMain = _horizontal ? forceExpandWidth : forceExpandHeight;
    size_t n = _items.size();
    // Relies on the empty check above, as n - 1 is unsigned and would wrap.
    float gaps = spacing * static_cast<float>(n - 1);

    float total = gaps;
    for (GameObject* c : _items) {
        Vec2 p = preferredSizeOf(*c);
        total += _horizontal ? p.x : p.y;
    }
    float extra = std::max(0.f, innerMain - total);
    // Inner length 400, two children of 100 and spacing 20 leave 180, so each cell grows by 90 to
    // 190. A controlled child fills its cell; otherwise it is aligned within it.
    float share = expandMain ? extra / static_cast<float>(n) : 0;
    float alignMain = _horizontal ? childAlignment.fx() : childAlignment.fy();
    float alignCross = _horizontal ? childAlignment.fy() : childAlignment.fx();
    // Unlike extra, this may go negative: content that is too long overflows according to the
    // alignment.
    float pos = expandMain ? 0 : (innerMain - total) * alignMain;

    for (GameObject* c : _items) {
        Vec2 p = preferredSizeOf(*c);
        float own = _horizontal ? p.x : p.y;
        float cell = own + share;
        float size = controlMain ? cell : own;
        float at = pos + (cell - size) * alignMain;
        float crossSize = controlCross ? innerCross : (_horizontal ? p.y : p.x);
        float crossAt = (innerCross - crossSize) * alignCross;
        if (_horizontal)
            place(*c, padding.left + at, padding.top + crossAt, size, crossSize);
        else
            place(*c, padding.left + crossAt, padding.top + at, crossSize, size);
        pos += cell + spacing;
    }
}

} // namespace engine
