#include "engine/scene/render/DrawCommands.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace engine {

namespace {
bool sameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool sameFRect(const SDL_FRect& a, const SDL_FRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool sameColor(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
} // namespace

void DrawCommands::clear() {
    _cmds.clear();
    _verts.clear();
    _idx.clear();
    _clipped = false;
}

void DrawCommands::swap(DrawCommands& o) noexcept {
    _cmds.swap(o._cmds);
    _verts.swap(o._verts);
    _idx.swap(o._idx);
    std::swap(_clipped, o._clipped);
    std::swap(_clip, o._clip);
}

void DrawCommands::setClip(const SDL_Rect* r) {
    _clipped = r != nullptr;
    if (r) _clip = *r;
}

DrawCommands::Cmd& DrawCommands::push(Kind k) {
    Cmd& c = _cmds.emplace_back();
    c.kind = k;
    c.clipped = _clipped;
    c.flip = 0;
    c.clip = _clipped ? _clip : SDL_Rect{0, 0, 0, 0};
    c.color = {0, 0, 0, 0};
    c.tex = nullptr;
    c.serial = 0;
    c.src = {0, 0, 0, 0};
    c.dst = {0, 0, 0, 0};
    c.firstVertex = c.vertexCount = c.firstIndex = c.indexCount = 0;
    return c;
}

void DrawCommands::fill(const SDL_FRect& r, SDL_Color col) {
    Cmd& c = push(Kind::Fill);
    c.dst = r;
    c.color = col;
}

void DrawCommands::copy(SDL_Texture* tex, uint64_t serial, const SDL_Rect& src, const SDL_FRect& dst, SDL_Color col,
                        SDL_RendererFlip flip) {
    Cmd& c = push(Kind::Copy);
    c.flip = static_cast<uint8_t>(flip);
    c.tex = tex;
    c.serial = serial;
    c.src = src;
    c.dst = dst;
    c.color = col;
}

void DrawCommands::geometry(SDL_Texture* tex, uint64_t serial, const SDL_Vertex* v, int count, const int* idx,
                            int idxCount) {
    Cmd& c = push(Kind::Geometry);
    c.tex = tex;
    c.serial = serial;
    c.firstVertex = static_cast<int>(_verts.size());
    c.vertexCount = count;
    c.firstIndex = static_cast<int>(_idx.size());
    c.indexCount = idx ? idxCount : 0;
    _verts.insert(_verts.end(), v, v + count);
    if (idx) _idx.insert(_idx.end(), idx, idx + idxCount);
}

bool DrawCommands::same(const Cmd& a, const DrawCommands& other, const Cmd& b) const {
    if (a.kind != b.kind || a.clipped != b.clipped || (a.clipped && !sameRect(a.clip, b.clip))) return false;
    if (a.tex != b.tex || a.serial != b.serial || !sameColor(a.color, b.color)) return false;
    switch (a.kind) {
    case Kind::Fill: return sameFRect(a.dst, b.dst);
    case Kind::Copy: return a.flip == b.flip && sameRect(a.src, b.src) && sameFRect(a.dst, b.dst);
    case Kind::Geometry:
        // Bitwise: equal bits draw equal pixels (a false "changed" only costs a draw).
        return a.vertexCount == b.vertexCount && a.indexCount == b.indexCount &&
               (a.vertexCount == 0 || std::memcmp(_verts.data() + a.firstVertex, other._verts.data() + b.firstVertex,
                           sizeof(SDL_Vertex) * static_cast<size_t>(a.vertexCount)) == 0) &&
               (a.indexCount == 0 || std::memcmp(_idx.data() + a.firstIndex, other._idx.data() + b.firstIndex,
                                                 sizeof(int) * static_cast<size_t>(a.indexCount)) == 0);
    }
    return false;
}

size_t DrawCommands::commonPrefix(const DrawCommands& o) const {
    size_t n = std::min(_cmds.size(), o._cmds.size()), i = 0;
    while (i < n && same(_cmds[i], o, o._cmds[i])) ++i;
    return i;
}

void DrawCommands::replay(SDL_Renderer* r, size_t from, size_t to) const {
    bool clipped = false;
    SDL_Rect clip{0, 0, 0, 0};
    SDL_RenderSetClipRect(r, nullptr);
    for (size_t i = from; i < to && i < _cmds.size(); ++i) {
        const Cmd& c = _cmds[i];
        if (c.clipped != clipped || (c.clipped && !sameRect(c.clip, clip))) {
            clipped = c.clipped;
            clip = c.clip;
            SDL_RenderSetClipRect(r, clipped ? &clip : nullptr);
        }
        switch (c.kind) {
        case Kind::Fill:
            SDL_SetRenderDrawColor(r, c.color.r, c.color.g, c.color.b, c.color.a);
            // Opaque fills need no blending (much faster in software).
            if (c.color.a == 255) SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
            SDL_RenderFillRectF(r, &c.dst);
            if (c.color.a == 255) SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
            break;
        case Kind::Copy:
            SDL_SetTextureColorMod(c.tex, c.color.r, c.color.g, c.color.b);
            SDL_SetTextureAlphaMod(c.tex, c.color.a);
            if (c.flip == SDL_FLIP_NONE) SDL_RenderCopyF(r, c.tex, &c.src, &c.dst);
            else SDL_RenderCopyExF(r, c.tex, &c.src, &c.dst, 0, nullptr, static_cast<SDL_RendererFlip>(c.flip));
            break;
        case Kind::Geometry:
            if (c.tex) {
                SDL_SetTextureColorMod(c.tex, 255, 255, 255);
                SDL_SetTextureAlphaMod(c.tex, 255);
            }
            SDL_RenderGeometry(r, c.tex, _verts.data() + c.firstVertex, c.vertexCount,
                               c.indexCount ? _idx.data() + c.firstIndex : nullptr, c.indexCount);
            break;
        }
    }
    SDL_RenderSetClipRect(r, nullptr);
}

} // namespace engine
