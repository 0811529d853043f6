#pragma once
// Places the children in a grid of equal cells, row by row from the top-left:
// child i goes to row i / columns, column i % columns. With a fixed column
// count (columns > 0) the grid has that many columns; otherwise as many as
// fit the inner width. The block of cells is placed by childAlignment.
// Children are sized to the cell.

#include "engine/scene/ui/LayoutGroup.h"

namespace engine {

class GridLayoutGroup : public LayoutGroup {
public:
    Vec2 cellSize{100, 100};
    Vec2 spacing{0, 0};
    int columns = 0;  // 0: as many as fit

    int columnCountFor(float innerWidth, size_t items) const;
    Vec2 contentSize(const GameObject& self) const override;
    void layoutChildren(GameObject& self) override;
    const char* typeName() const override { return "GridLayout"; }
};

} // namespace engine
