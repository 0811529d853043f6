#pragma once
// A polyline through points in the object's local space (canvas units), of a
// given width, with round joins and ends: the line that follows the finger
// across the letter wheel.

#include "engine/scene/ui/Graphic.h"

#include <vector>

struct SDL_Vertex;

namespace engine {

class Line : public Graphic {
public:
    Line();
    ~Line() override;
    const std::vector<Vec2>& points() const { return _points; }
    // Keeps the storage: redrawing with as many points allocates nothing.
    void setPoints(const Vec2* pts, size_t n);
    void setPoints(const std::vector<Vec2>& pts) { setPoints(pts.data(), pts.size()); }
    void clearPoints() { _points.clear(); }
    void addPoint(Vec2 p) { _points.push_back(p); }
    float width() const { return _width; }
    void setWidth(float w) { _width = w; }

    void draw(Renderer& r, const DrawEntry& e) override;
    bool hitTest(Vec2) const override { return false; }
    const char* typeName() const override { return "Line"; }

private:
    std::vector<Vec2> _points;
    float _width = 20;
    std::vector<SDL_Vertex> _verts;
    std::vector<int> _idx;
};

} // namespace engine
