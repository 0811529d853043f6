/*
 * Measures and places a grid whose cells share one size, whatever sizes the children prefer.
 * Measuring and placing both refill the scratch list _items and take the column count from the
 * same function, so for the same inner width they agree on the rows. Placing reads the group's
 * computed rectangle, so that must be up to date first.
 */
#include "engine/scene/ui/GridLayoutGroup.h"

#include "engine/scene/GameObject.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
float asFloat(int v) { return static_cast<float>(v); }
} // namespace

int GridLayoutGroup::columnCountFor(float innerWidth, size_t items) const {
    if (columns > 0) return columns;
    float step = cellSize.x + spacing.x;
    // A row has one gap fewer than cells, hence the added spacing: width 320, cells 100, gap 10
    // gives 330 / 110 = 3 columns. The small bias keeps a quotient just under a whole number from
    // losing a column.
    int fit = step > 0 ? static_cast<int>(std::floor((innerWidth + spacing.x) / step + 1e-4f)) : 1;
    fit = std::max(1, fit);
    return static_cast<int>(std::min<size_t>(static_cast<size_t>(fit), std::max<size_t>(items, 1)));
}

Vec2 GridLayoutGroup::contentSize(const GameObject& self) const {
    layoutChildrenOf(self, _items);
    float innerW = self.rect().rect().w - padding.left - padding.right;
    int cols = columnCountFor(innerW, _items.size());
    int n = static_cast<int>(_items.size());
    // A fixed column count can exceed the number of items; unused columns add no width.
    int usedCols = std::min(cols, n);
    // Division rounded up: 7 items in 3 columns need 3 rows.
    int rows = n == 0 ? 0 : (n + cols - 1) / cols;
    float w = asFloat(usedCols) * cellSize.x + asFloat(std::max(0, usedCols - 1)) * spacing.x;
    float h = asFloat(rows) * cellSize.y + asFloat(std::max(0, rows - 1)) * spacing.y;
    return {w + padding.left + padding.right, h + padding.top + padding.bottom};
}

void GridLayoutGroup::layoutChildren(GameObject& self) {
    layoutChildrenOf(self, _items);
    if (_items.empty()) return;
    const Rect& r = self.rect().rect();
    float innerW = r.w - padding.left - padding.right;
    float innerH = r.h - padding.top - padding.bottom;
    int n = static_cast<int>(_items.size());
    int cols = columnCountFor(innerW, _items.size());
    int usedCols = std::min(cols, n);
    int rows = (n + cols - 1) / cols;
    float blockW = asFloat(usedCols) * cellSize.x + asFloat(usedCols - 1) * spacing.x;
    float blockH = asFloat(rows) * cellSize.y + asFloat(rows - 1) * spacing.y;
    float x0 = padding.left + (innerW - blockW) * childAlignment.fx();
    float y0 = padding.top + (innerH - blockH) * childAlignment.fy();
    for (int i = 0; i < n; ++i) {
        int row = i / cols, col = i % cols;
        place(*_items[static_cast<size_t>(i)], x0 + asFloat(col) * (cellSize.x + spacing.x),
              y0 + asFloat(row) * (cellSize.y + spacing.y),
              cellSize.x, cellSize.y);
    }
}

} // namespace engine
