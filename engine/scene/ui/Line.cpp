/*
 * Builds the polyline as one batch of untextured triangles: a quad for each segment, then a disc
 * at each point. Vertices are transformed to window space as they are added, so the renderer
 * receives no matrix. The two buffers are members, cleared on each draw to reuse their storage.
 */
#include "engine/scene/ui/Line.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/render/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace engine {

Line::Line() { _raycast = false; }
// Defined here because the header only declares SDL_Vertex, and destroying the vector needs the
// full type.
Line::~Line() = default;

void Line::setPoints(const Vec2* pts, size_t n) { _points.assign(pts, pts + n); }

void Line::draw(Renderer& r, const DrawEntry& e) {
    if (_points.empty() || _width <= 0) return;
    Color c = drawColor(e);
    if (c.a <= 0) return;
    const Affine& m = rectTransform().worldMatrix();
    SDL_Color col{static_cast<Uint8>(std::lround(std::clamp(c.r, 0.f, 1.f) * 255)),
                  static_cast<Uint8>(std::lround(std::clamp(c.g, 0.f, 1.f) * 255)),
                  static_cast<Uint8>(std::lround(std::clamp(c.b, 0.f, 1.f) * 255)),
                  static_cast<Uint8>(std::lround(std::clamp(c.a, 0.f, 1.f) * 255))};
    _verts.clear();
    _idx.clear();
    float hw = _width * 0.5f;
    auto vert = [&](Vec2 p) {
        Vec2 w = m.apply(p);
        _verts.push_back(SDL_Vertex{{w.x, w.y}, col, {0, 0}});
        return static_cast<int>(_verts.size() - 1);
    };
    // Segments as quads.
    for (size_t i = 0; i + 1 < _points.size(); ++i) {
        Vec2 a = _points[i], b = _points[i + 1];
        Vec2 d = b - a;
        float len = d.length();
        // Avoids dividing by a length near zero; the discs still cover such points.
        if (len < 1e-4f) continue;
        // The normal, half the width long: from (0,0) to (10,0) with width 4 it is (0,2).
        Vec2 n{-d.y / len * hw, d.x / len * hw};
        int i0 = vert(a + n), i1 = vert(b + n), i2 = vert(b - n), i3 = vert(a - n);
        _idx.insert(_idx.end(), {i0, i1, i2, i0, i2, i3});
    }
    // Round joins and ends: a disc at every point. Overlaps blend twice,
    // which only shows with a translucent colour.
    constexpr int kSeg = 16;
    // A single point has no segment and shows as a dot.
    for (Vec2 p : _points) {
        int ctr = vert(p);
        int first = static_cast<int>(_verts.size());
        for (int k = 0; k < kSeg; ++k) {
            float a = static_cast<float>(k) / kSeg * 6.2831853f;
            vert(p + Vec2{std::cos(a) * hw, std::sin(a) * hw});
        }
        // The modulo joins the last rim vertex back to the first.
        for (int k = 0; k < kSeg; ++k) _idx.insert(_idx.end(), {ctr, first + k, first + (k + 1) % kSeg});
    }
    r.drawTriangles(nullptr, _verts.data(), static_cast<int>(_verts.size()), _idx.data(), static_cast<int>(_idx.size()));
}

} // namespace engine
