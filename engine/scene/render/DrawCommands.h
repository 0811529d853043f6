#pragma once
// One frame's drawing as a list of renderer calls (fills, texture copies,
// triangles, each with its clip rectangle), recorded before anything is drawn.
// Two frames' lists compare call by call: the renderer skips a frame whose
// list equals the last one, and keeps the leading calls that stay the same in
// a cached picture, so only the calls after them are drawn again.

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace engine {

class SoftwareQuads;

class DrawCommands {
public:
    void clear();
    size_t size() const { return _cmds.size(); }

    void setClip(const SDL_Rect* r);
    // An axis-aligned rectangle in one colour; opaque ones are copied without
    // blending.
    void fill(const SDL_FRect& r, SDL_Color c);
    // A part of a texture onto a window rectangle, tinted, maybe turned over.
    // `serial` tells the texture apart from a later one made at the same
    // address.
    void copy(SDL_Texture* tex, uint64_t serial, const SDL_Rect& src, const SDL_FRect& dst, SDL_Color c,
              SDL_RendererFlip flip = SDL_FLIP_NONE);
    // Triangles in window pixels; tex may be null for plain colour. Four
    // corners with the indices {0, 1, 2, 0, 2, 3} are a picture's quad.
    void geometry(SDL_Texture* tex, uint64_t serial, const SDL_Vertex* v, int count, const int* idx, int idxCount);

    // How many leading calls this list and `other` have in common.
    size_t commonPrefix(const DrawCommands& other) const;

    // Issues calls [from, to) on the renderer's current target; leaves the
    // clip rectangle off. With `quads` (software renderers) pictures' quads
    // are drawn by it.
    void replay(SDL_Renderer* r, size_t from, size_t to, SoftwareQuads* quads = nullptr) const;

    void swap(DrawCommands& other) noexcept;

private:
    enum class Kind : uint8_t { Fill, Copy, Geometry };
    struct Cmd {
        Kind kind;
        bool clipped;
        uint8_t flip;
        SDL_Color color;
        SDL_Rect clip;
        SDL_Texture* tex;
        uint64_t serial;
        SDL_Rect src;
        SDL_FRect dst;
        int firstVertex, vertexCount, firstIndex, indexCount;
        bool cut;   // triangles cut down for the software renderer, drawn one by one
        bool quad;  // a picture's quad: four corners, the indices {0, 1, 2, 0, 2, 3}
    };
    bool same(const Cmd& a, const DrawCommands& other, const Cmd& b) const;
    void drawTriangles(SDL_Renderer* r, const Cmd& c) const;
    Cmd& push(Kind k);

    std::vector<Cmd> _cmds;
    std::vector<SDL_Vertex> _verts;
    std::vector<int> _idx;
    bool _clipped = false;
    SDL_Rect _clip{0, 0, 0, 0};
};

} // namespace engine
