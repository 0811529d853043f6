/*
 * Draws a rectangle as flat colour, a stretched sprite, nine slices or a radial fan. draw()
 * settles the colour, the source part and the aspect fit, then picks the path: no sprite means
 * flat colour, borders come before any fill, and a radial fill goes out as triangles. Vector
 * sprites ask for a texture near their size on screen, and source rectangles are then converted
 * from sprite units to the pixels of the texture actually received. The size pickers keep state
 * between draws and are reset when the sprite changes.
 */
#include "engine/scene/ui/Image.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/render/Renderer.h"
#include "engine/scene/render/Sprite.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
Uint8 to8(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }

// Rounds the edges rather than the size, so rectangles sharing an edge still share it afterwards:
// x 0.4 with width 1.2 has edges 0.4 and 1.6, which become 0 and 2.
Rect roundRect(Rect r) {
    float x0 = std::round(r.x), y0 = std::round(r.y);
    float x1 = std::round(r.x + r.w), y1 = std::round(r.y + r.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

// Cuts a rectangle (and its source part) down to the filled fraction.
void cutLinear(Rect& local, Rect& src, bool horizontal, bool fromEnd, float amount) {
    // Both rectangles lose the same fraction, so the artwork is cropped, not squeezed. Amount 0.25
    // from the end turns a width of 200 into 50 and moves x by 150.
    if (horizontal) {
        float w = local.w * amount, sw = src.w * amount;
        if (fromEnd) {
            local.x += local.w - w;
            src.x += src.w - sw;
        }
        local.w = w;
        src.w = sw;
    } else {
        float h = local.h * amount, sh = src.h * amount;
        if (fromEnd) {
            local.y += local.h - h;
            src.y += src.h - sh;
        }
        local.h = h;
        src.h = sh;
    }
}
} // namespace

void Image::setSprite(std::shared_ptr<Sprite> s) {
    _sprite = std::move(s);
    // Sizes settled for the previous artwork mean nothing for the new one.
    _raster.reset();
    _rasterW.reset();
    _rasterH.reset();
}

void Image::setSpritePath(std::string_view path) { setSprite(path.empty() ? nullptr : Sprite::load(path)); }

Vec2 Image::nativeSize() const {
    if (!_sprite) return {};
    // With a source rectangle the shown part counts as the artwork.
    if (_source) return _source->size();
    return _sprite->size();
}

void Image::draw(Renderer& r, const DrawEntry& e) {
    const Affine& m = rectTransform().worldMatrix();
    Rect local = rectTransform().rect();
    Color c = drawColor(e);
    // Besides saving work, this keeps zero sizes out of the divisions by width and height further
    // down.
    if (c.a <= 0 || local.w <= 0 || local.h <= 0) return;
    float scale = m.uniformScale();

    if (!_sprite) {
        // Without a texture there is nothing to sample; this only satisfies the helpers'
        // parameters.
        Rect dummy{0, 0, 1, 1};
        switch (_fill) {
        case FillMethod::None: r.fillRect(m, local, c); break;
        case FillMethod::Horizontal:
        case FillMethod::Vertical:
            cutLinear(local, dummy, _fill == FillMethod::Horizontal, _fillOrigin == 1, _fillAmount);
            r.fillRect(m, local, c);
            break;
        case FillMethod::Radial: drawRadial(r, nullptr, dummy, {1, 1}, m, local, c); break;
        }
        return;
    }

    Vec2 ss = _sprite->size();
    // A sprite that reports no size is treated as being as large as the rectangle.
    if (ss.x <= 0 || ss.y <= 0) ss = local.size();
    Rect src = _source.value_or(Rect{0, 0, ss.x, ss.y});
    if (src.w <= 0 || src.h <= 0) return;
    if (_preserveAspect) {
        // The smaller ratio fits both axes: a 200x100 source in a 100x100 rectangle gives k = 0.5,
        // so 100x50, moved down by 25 to stay centred.
        float k = std::min(local.w / src.w, local.h / src.h);
        Vec2 sz{src.w * k, src.h * k};
        local = {local.x + (local.w - sz.x) * 0.5f, local.y + (local.h - sz.y) * 0.5f, sz.x, sz.y};
    }
    // Slicing leaves before the fill switch, so a sliced image is drawn whole whatever its fill
    // amount, and from the whole sprite rather than the source rectangle.
    if (_slice.any()) {
        drawSliced(r, m, local, c, scale);
        return;
    }

    SDL_Texture* tex;
    float kx = 1, ky = 1;  // texture pixels per sprite unit
    if (_sprite->isVector()) {
        // The whole artwork at the size it is shown (settling, so a tween of
        // size or scale does not rasterise every frame).
        float wantW = ss.x * (local.w / src.w) * scale, wantH = ss.y * (local.h / src.h) * scale;
        // The size covers the whole artwork even if part is shown: a 50 unit source of 100 unit
        // artwork, drawn 80 wide at scale 2, wants 100 * 80 / 50 * 2 = 320 pixels. The small
        // subtraction keeps float noise from adding a pixel.
        int tw = std::max(1, static_cast<int>(std::ceil(_rasterW.pick(wantW) - 1e-3f)));
        int th = std::max(1, static_cast<int>(std::ceil(_rasterH.pick(wantH) - 1e-3f)));
        tex = r.texture(_sprite, tw, th);
        // A stand-in while this size is being rasterised has a size of its own.
        if (tex) SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
        // Taken from the texture received, not the size requested, so the source part stays on the
        // same artwork either way.
        kx = static_cast<float>(tw) / ss.x;
        ky = static_cast<float>(th) / ss.y;
    } else {
        tex = r.texture(_sprite);
    }
    if (!tex) return;
    Rect srcPx{src.x * kx, src.y * ky, src.w * kx, src.h * ky};
    switch (_fill) {
    case FillMethod::None: break;
    case FillMethod::Horizontal:
    case FillMethod::Vertical:
        cutLinear(local, srcPx, _fill == FillMethod::Horizontal, _fillOrigin == 1, _fillAmount);
        // An amount of 0 must stop here, or the one pixel minimum below would draw a sliver.
        if (srcPx.w <= 0 || srcPx.h <= 0) return;
        break;
    case FillMethod::Radial: {
        int tw = 1, th = 1;
        // Triangles take texture coordinates from 0 to 1, so the fan needs the full texture size
        // to divide by.
        SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
        drawRadial(r, tex, srcPx, {static_cast<float>(tw), static_cast<float>(th)}, m, local, c);
        return;
    }
    }
    Rect rounded = roundRect(srcPx);
    if (rounded.w < 1) rounded.w = 1;
    if (rounded.h < 1) rounded.h = 1;
    r.drawTexture(tex, rounded, m, local, c);
}

void Image::drawSliced(Renderer& r, const Affine& m, const Rect& local, Color c, float scale) {
    Vec2 ss = _sprite->size();
    SDL_Texture* tex;
    float k = 1;
    int tw, th;
    if (_sprite->isVector()) {
        // One scale serves both axes here, so the raster keeps the artwork's proportions however
        // the rectangle is stretched.
        float s = _raster.pick(scale * _borderScale);
        tw = std::max(1, static_cast<int>(std::ceil(ss.x * s - 1e-3f)));
        th = std::max(1, static_cast<int>(std::ceil(ss.y * s - 1e-3f)));
        tex = r.texture(_sprite, tw, th);
        if (tex) SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);  // a stand-in's own size
        k = static_cast<float>(tw) / ss.x;
    } else {
        tex = r.texture(_sprite);
        tw = static_cast<int>(ss.x);
        th = static_cast<int>(ss.y);
    }
    if (!tex) return;
    // Destination borders, shrunk when the rectangle is smaller than they are.
    float l = _slice.left * _borderScale, t = _slice.top * _borderScale;
    float rr = _slice.right * _borderScale, b = _slice.bottom * _borderScale;
    // Opposite borders shrink by one factor: 30 + 30 in a width of 40 become 20 + 20, and the
    // empty middle is skipped later.
    if (l + rr > local.w && l + rr > 0) {
        float f = local.w / (l + rr);
        l *= f;
        rr *= f;
    }
    if (t + b > local.h && t + b > 0) {
        float f = local.h / (t + b);
        t *= f;
        b *= f;
    }
    const float ftw = static_cast<float>(tw), fth = static_cast<float>(th);
    float sx[4] = {0, std::round(_slice.left * k), std::round(ftw - _slice.right * k), ftw};
    float sy[4] = {0, std::round(_slice.top * k), std::round(fth - _slice.bottom * k), fth};
    // A thin middle (pills) can round away at a small raster: keep one
    // texture pixel of it, or the stretched middle is left out as a gap.
    auto keepMiddle = [](float* v, float lo, float hi) {
        // Cuts at 4.6 and 5.2 of 10 pixels both round to 5; their midpoint 4.9 floors to 4, so the
        // middle becomes pixel 4 to 5. The clamp keeps that pixel inside the texture.
        if (v[2] - v[1] >= 1 || v[3] < 2) return;
        float mid = std::floor((lo + hi) * 0.5f);
        v[1] = std::clamp(mid, 0.f, v[3] - 1);
        v[2] = v[1] + 1;
    };
    keepMiddle(sx, _slice.left * k, ftw - _slice.right * k);
    keepMiddle(sy, _slice.top * k, fth - _slice.bottom * k);
    float dx[4] = {local.x, local.x + l, local.x + local.w - rr, local.x + local.w};
    float dy[4] = {local.y, local.y + t, local.y + local.h - b, local.y + local.h};
    // Pieces meet on whole window pixels: drawn separately, fractional edges
    // are rounded piece by piece and leave hairline gaps between them.
    if (m.axisAligned()) {
        // Goes to window space, rounds, and maps back, as drawTexture applies the matrix again.
        // Treating x and y separately holds only without rotation or skew.
        for (float& x : dx) x = (std::round(m.a * x + m.tx) - m.tx) / m.a;
        for (float& y : dy) y = (std::round(m.d * y + m.ty) - m.ty) / m.d;
    }
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            Rect s{sx[i], sy[j], sx[i + 1] - sx[i], sy[j + 1] - sy[j]};
            Rect d{dx[i], dy[j], dx[i + 1] - dx[i], dy[j + 1] - dy[j]};
            // A zero border yields empty pieces; with just left and right set, three of the nine
            // remain.
            if (s.w <= 0 || s.h <= 0 || d.w <= 0 || d.h <= 0) continue;
            r.drawTexture(tex, s, m, d, c);
        }
}

void Image::drawRadial(Renderer& r, SDL_Texture* tex, const Rect& src, Vec2 texSize, const Affine& m,
                       const Rect& local, Color c) {
    if (_fillAmount <= 0) return;
    const float pi = 3.14159265358979f;
    float start = static_cast<float>(_fillOrigin) * 90.f;
    float sweep = _fillAmount * 360.f;
    float dirSign = _clockwise ? 1.f : -1.f;
    Vec2 ctr = local.center();
    float hw = local.w * 0.5f, hh = local.h * 0.5f;
    SDL_Color col{to8(c.r), to8(c.g), to8(c.b), to8(c.a)};
    auto vertexAt = [&](Vec2 p) {
        Vec2 w = m.apply(p);
        float u = (src.x + (p.x - local.x) / local.w * src.w) / texSize.x;
        float v = (src.y + (p.y - local.y) / local.h * src.h) / texSize.y;
        return SDL_Vertex{{w.x, w.y}, col, {u, v}};
    };
    // Angles clockwise from straight up; a direction in y-down space.
    auto edgePoint = [&](float deg) {
        float a = deg * pi / 180.f;
        Vec2 dir{std::sin(a), -std::cos(a)};
        // Distance along the ray to the vertical and to the horizontal sides; the nearer one is
        // the border. In a 200x100 rectangle at 45 degrees that is 141 against 71, so the ray
        // leaves through the top. The huge value stands for a parallel side.
        float tx = std::fabs(dir.x) > 1e-6f ? hw / std::fabs(dir.x) : 1e9f;
        float ty = std::fabs(dir.y) > 1e-6f ? hh / std::fabs(dir.y) : 1e9f;
        return ctr + dir * std::min(tx, ty);
    };
    // The filled part is a fan from the centre over the rectangle's edge: its
    // first and last edge points, and the corners swept in between.
    struct Pt {
        float rel;
        // Two end points and up to four corners. With the centre that makes 7 vertices, and 5
        // triangles make 15 indices.
        Vec2 p;
    } pts[6];
    int n = 0;
    pts[n++] = {0, edgePoint(start)};
    Vec2 corners[4] = {{hw, -hh}, {hw, hh}, {-hw, hh}, {-hw, -hh}};
    for (Vec2 k : corners) {
        float deg = std::atan2(k.x, -k.y) * 180.f / pi;
        // Degrees from the start in the fill direction. Adding 720 keeps the fmod argument
        // positive: start 270 and a corner at -45 give 405, hence 45.
        float rel = std::fmod(dirSign * (deg - start) + 720.f, 360.f);
        // Strict bounds leave out a corner that coincides with the start or end point.
        if (rel > 0 && rel < sweep) pts[n++] = {rel, ctr + k};
    }
    // The start point stays at index 0. The corners are listed clockwise from the top right, so
    // another origin or direction needs them reordered, or the fan would fold over itself.
    for (int i = 2; i < n; ++i)  // at most four corners: insertion sort
        for (int j = i; j > 1 && pts[j].rel < pts[j - 1].rel; --j) std::swap(pts[j], pts[j - 1]);
    pts[n++] = {sweep, edgePoint(start + dirSign * sweep)};
    SDL_Vertex v[7];
    int idx[15];
    v[0] = vertexAt(ctr);
    for (int i = 0; i < n; ++i) v[i + 1] = vertexAt(pts[i].p);
    for (int i = 0; i + 1 < n; ++i) {
        idx[i * 3] = 0;
        idx[i * 3 + 1] = i + 1;
        idx[i * 3 + 2] = i + 2;
    }
    r.drawTriangles(tex, v, n + 1, idx, (n - 1) * 3);
}

} // namespace engine
