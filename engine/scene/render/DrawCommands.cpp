/*
 * Records fills, texture copies and triangles as a list of commands that can be compared with
 * another list and replayed in part. Each command carries the clip in force when it was recorded,
 * and geometry commands point into vertex and index arrays shared by the whole list. Textured
 * triangles that are too large are cut while recording; a textured quad is stored whole and cut
 * only if it ends up drawn as triangles in replay. Textures are held as plain pointers, so they
 * must live until the last replay.
 */
#include "engine/scene/render/DrawCommands.h"

#include "engine/scene/render/SoftwareQuads.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace engine {

namespace {
bool sameRect(const SDL_Rect& a, const SDL_Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
// Compares the floats exactly, so the slightest movement counts as a change.
bool sameFRect(const SDL_FRect& a, const SDL_FRect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }
bool sameColor(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }
} // namespace

// _clip keeps its old value, which does no harm because push() reads it only while _clipped is
// set.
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

// Affects only commands recorded afterwards. The rectangle is copied, so the caller's may go away;
// null turns clipping off.
void DrawCommands::setClip(const SDL_Rect* r) {
    _clipped = r != nullptr;
    if (r) _clip = *r;
}

// Sets every field, so those a kind does not use hold the same values in every list; same() relies
// on this when it compares texture, serial and colour before looking at the kind. The reference is
// good only until the next push, which may move the array.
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
    c.cut = false;
    c.quad = false;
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

namespace {

// The software renderer's textured triangle filler multiplies a corner's
// texel coordinate by the triangle's doubled area in half pixels, in 32 bits:
// up to 4 x span^2 x the texture's size. Past 2^31 it reads far outside the
// texture (a crash seen on 4K screens). Textured triangles are cut into four
// at their edges' midpoints until their span keeps that product under 2^30
// (and the span under 1,024 px).
constexpr float kMaxTexturedSpan = 1024.f;

// Solves 4 x span^2 x size = 2^30 for the span, where size is the texture's longer side. A side of
// 4,096 gives sqrt(2^28 / 4096) = 256 px; at 256 or less the 1,024 px cap applies. The cap is also
// the answer if the texture cannot be queried.
float maxSpanFor(SDL_Texture* tex) {
    int w = 0, h = 0;
    if (SDL_QueryTexture(tex, nullptr, nullptr, &w, &h) != 0) return kMaxTexturedSpan;
    const double size = std::max({w, h, 1});
    return std::min(kMaxTexturedSpan, static_cast<float>(std::sqrt(std::ldexp(1.0, 28) / size)));
}

SDL_Vertex midpoint(const SDL_Vertex& a, const SDL_Vertex& b) {
    // Uint8 operands are added as int, so 255 + 255 does not wrap; halves round up. The result is
    // the same for (a, b) and (b, a), so two triangles cut along a shared edge meet at one point.
    auto mid = [](Uint8 x, Uint8 y) { return static_cast<Uint8>((x + y + 1) / 2); };
    return SDL_Vertex{{(a.position.x + b.position.x) / 2, (a.position.y + b.position.y) / 2},
                      {mid(a.color.r, b.color.r), mid(a.color.g, b.color.g), mid(a.color.b, b.color.b),
                       mid(a.color.a, b.color.a)},
                      {(a.tex_coord.x + b.tex_coord.x) / 2, (a.tex_coord.y + b.tex_coord.y) / 2}};
}

// The longer side of the triangle's bounding box.
float span(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c) {
    const float w = std::max({a.position.x, b.position.x, c.position.x}) - std::min({a.position.x, b.position.x, c.position.x});
    const float h = std::max({a.position.y, b.position.y, c.position.y}) - std::min({a.position.y, b.position.y, c.position.y});
    return std::max(w, h);
}

// Each level halves the span and makes four triangles with the same winding as the original. A
// span of 1,000 with a limit of 256 needs two levels (500, then 250), giving 16 triangles. The
// depth bounds the recursion even if the limit is never met: 8 levels give at most 65,536
// triangles.
void appendSplit(std::vector<SDL_Vertex>& out, const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c,
                 float maxSpan, int depth) {
    if (depth == 0 || span(a, b, c) <= maxSpan) {
        out.insert(out.end(), {a, b, c});
        return;
    }
    const SDL_Vertex ab = midpoint(a, b), bc = midpoint(b, c), ca = midpoint(c, a);
    appendSplit(out, a, ab, ca, maxSpan, depth - 1);
    appendSplit(out, ab, b, bc, maxSpan, depth - 1);
    appendSplit(out, ca, bc, c, maxSpan, depth - 1);
    appendSplit(out, ab, bc, ca, maxSpan, depth - 1);
}

} // namespace

// Copies the vertices, so the caller's arrays are free afterwards. Indices are stored as given,
// counting from the command's own first vertex, which lets same() compare them wherever the
// command sits in its list.
void DrawCommands::geometry(SDL_Texture* tex, uint64_t serial, const SDL_Vertex* v, int count, const int* idx,
                            int idxCount) {
    Cmd& c = push(Kind::Geometry);
    c.tex = tex;
    c.serial = serial;
    c.firstVertex = static_cast<int>(_verts.size());
    c.firstIndex = static_cast<int>(_idx.size());
    static const int kQuad[6] = {0, 1, 2, 0, 2, 3};
    // Only this exact index order is taken as a quad, because drawTriangles later rebuilds its
    // triangles as 0, 1, 2 and 0, 2, 3. The same shape indexed 2, 3, 0 in its second half is
    // handled as ordinary triangles.
    c.quad = tex && count == 4 && idx && idxCount == 6 && std::equal(idx, idx + 6, kQuad);
    const int triangles = (idx ? idxCount : count) / 3;
    auto corner = [&](int t, int k) -> const SDL_Vertex& { return v[idx ? idx[t * 3 + k] : t * 3 + k]; };
    // A quad is cut, if need be, only when it is drawn by triangles.
    const float maxSpan = tex && !c.quad ? maxSpanFor(tex) : 0.f;
    bool large = false;
    // One large triangle is enough to send the whole list down the cutting path, where the small
    // ones are copied uncut. Without a texture nothing is cut.
    for (int t = 0; tex && !c.quad && t < triangles && !large; ++t)
        large = span(corner(t, 0), corner(t, 1), corner(t, 2)) > maxSpan;
    if (!large) {
        c.vertexCount = count;
        c.indexCount = idx ? idxCount : 0;
        _verts.insert(_verts.end(), v, v + count);
        if (idx) _idx.insert(_idx.end(), idx, idx + idxCount);
        return;
    }
    // A plain triangle list, the large ones cut down.
    for (int t = 0; t < triangles; ++t) appendSplit(_verts, corner(t, 0), corner(t, 1), corner(t, 2), maxSpan, 8);
    c.vertexCount = static_cast<int>(_verts.size()) - c.firstVertex;
    // The cut triangles are written out corner by corner, so no indices are kept.
    c.indexCount = 0;
    c.cut = true;
}

// a belongs to this list and b to other, so each one's offsets must be used with its own arrays.
// The serial lets a reused texture pointer still count as changed.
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

// Gives the index of the first command that differs; if one list is the start of the other, that
// is the shorter list's length.
size_t DrawCommands::commonPrefix(const DrawCommands& o) const {
    size_t n = std::min(_cmds.size(), o._cmds.size()), i = 0;
    while (i < n && same(_cmds[i], o, o._cmds[i])) ++i;
    return i;
}

// Can start at any command, since each holds its own clip. Translucent fills use the blend mode
// already set on the renderer, so it must be SDL_BLENDMODE_BLEND on entry.
void DrawCommands::replay(SDL_Renderer* r, size_t from, size_t to, SoftwareQuads* quads) const {
    bool clipped = false;
    SDL_Rect clip{0, 0, 0, 0};
    SDL_RenderSetClipRect(r, nullptr);
    for (size_t i = from; i < to && i < _cmds.size(); ++i) {
        const Cmd& c = _cmds[i];
        // The clip is passed to SDL only when it changes from one command to the next.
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
                // Colour and alpha modulation stay on a texture, so the tint of an earlier Copy
                // has to be removed; here the vertices carry the colour.
                SDL_SetTextureColorMod(c.tex, 255, 255, 255);
                SDL_SetTextureAlphaMod(c.tex, 255);
            }
            // Without a SoftwareQuads, or when its draw() returns false, the quad is drawn as
            // triangles.
            if (!(c.quad && quads && quads->draw(r, c.tex, c.serial, _verts.data() + c.firstVertex, clipped ? &clip : nullptr)))
                drawTriangles(r, c);
            break;
        }
    }
    SDL_RenderSetClipRect(r, nullptr);
}

void DrawCommands::drawTriangles(SDL_Renderer* r, const Cmd& c) const {
    const SDL_Vertex* v = _verts.data() + c.firstVertex;
    std::vector<SDL_Vertex> pieces;
    if (c.quad) {
        const float maxSpan = maxSpanFor(c.tex);
        // If either half is too large both go through appendSplit, so that pieces holds the whole
        // quad; a half within the limit is added as it is.
        if (span(v[0], v[1], v[2]) > maxSpan || span(v[0], v[2], v[3]) > maxSpan) {
            appendSplit(pieces, v[0], v[1], v[2], maxSpan, 8);
            appendSplit(pieces, v[0], v[2], v[3], maxSpan, 8);
        }
    }
    if (c.cut || !pieces.empty()) {
        // One call a triangle: in a longer list the software renderer takes
        // pairs of triangles for rectangles and dropped some of these.
        const SDL_Vertex* t = c.cut ? v : pieces.data();
        const int n = c.cut ? c.vertexCount : static_cast<int>(pieces.size());
        for (int k = 0; k + 3 <= n; k += 3) SDL_RenderGeometry(r, c.tex, t + k, 3, nullptr, 0);
    } else {
        SDL_RenderGeometry(r, c.tex, v, c.vertexCount, c.indexCount ? _idx.data() + c.firstIndex : nullptr,
                           c.indexCount);
    }
}

} // namespace engine
