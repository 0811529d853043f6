/*
 * Draws a turned or skewed picture by working out, for each pixel of its bounding box, which texel
 * lies there, writing the result to a scratch texture and blending that onto the target in one
 * unscaled copy. Texels are read back once per texture serial and held, along with a copy in the
 * last tint used; endFrame() lets go of those not used lately. draw() returns false, before
 * putting any of the picture on the target, when a quad is not of the kind it handles or a
 * resource is lacking. True means the quad is dealt with, even if none of it was visible.
 */
#include "engine/scene/render/SoftwareQuads.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

bool sameColor(SDL_Color a, SDL_Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// The steps i (0 <= i < n) where s0 + ds·i may lie in [0, 1), one step wider
// on each side; the exact test is made per pixel.
void narrow(double s0, double ds, int n, int& lo, int& hi) {
    // The value is the same along the whole row, so the row is either kept as it is or emptied.
    if (ds == 0) {
        if (!(s0 >= 0 && s0 < 1)) hi = lo;
        return;
    }
    // With s0 = -0.5, ds = 0.25 and n = 20 the crossings are at 2 and 6, so lo becomes 1 and hi 7,
    // while steps 2 to 5 are truly inside. Clamping comes before the cast to int because a tiny ds
    // gives quotients too large for one.
    double a = -s0 / ds, b = (1 - s0) / ds;
    if (a > b) std::swap(a, b);
    const double last = static_cast<double>(n);
    lo = std::max(lo, static_cast<int>(std::clamp(std::floor(a) - 1, -1.0, last)));
    hi = std::min(hi, static_cast<int>(std::clamp(std::ceil(b) + 1, -1.0, last)));
}

} // namespace

// Has to run while the renderer that made the scratch texture still exists.
SoftwareQuads::~SoftwareQuads() {
    if (_scratch) SDL_DestroyTexture(_scratch);
}

void SoftwareQuads::endFrame() {
    ++_frame;
    if (_frame % 60 != 0) return;
    for (auto it = _texels.begin(); it != _texels.end();) {
        if (_frame - it->second.lastUsed > 120) it = _texels.erase(it);
        else ++it;
    }
}

SDL_Texture* SoftwareQuads::scratch(SDL_Renderer* r, int w, int h) {
    // A larger texture is reused as it is, since draw() locks and copies just the corner it needs.
    // The renderer is not compared, so one object must stay with one renderer.
    if (_scratch && w <= _w && h <= _h) return _scratch;
    if (_scratch) SDL_DestroyTexture(_scratch);
    // Grown with room, so a picture growing in a tween does not make a new
    // one every frame.
    _w = std::max({w + w / 4, _w, 64});
    // A picture 200 high gets 250, and 64 is the least. The old size is a lower bound too, so the
    // scratch does not shrink in either direction while it exists.
    _h = std::max({h + h / 4, _h, 64});
    _scratch = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, _w, _h);
    if (_scratch) SDL_SetTextureBlendMode(_scratch, SDL_BLENDMODE_BLEND);
    else _w = _h = 0;
    return _scratch;
}

const uint32_t* SoftwareQuads::texels(SDL_Renderer* r, SDL_Texture* tex, uint64_t serial, SDL_Color c,
                                      Texels*& size) {
    auto it = _texels.find(serial);
    if (it == _texels.end()) {
        Held t;
        // A failed read stores nothing, so the next draw of this texture tries again.
        if (!readTexels(r, tex, t.texels)) return nullptr;
        it = _texels.emplace(serial, std::move(t)).first;
    }
    Held& h = it->second;
    h.lastUsed = _frame;
    size = &h.texels;
    if (sameColor(c, SDL_Color{255, 255, 255, 255})) return h.texels.argb.data();
    // One tint is held per texture: a steady tint costs nothing after its first draw, while two
    // colours in turn are worked out at each change. The size test catches the first use, when
    // there is no tinted copy yet.
    if (h.tinted.size() != h.texels.argb.size() || !sameColor(c, h.tint)) {
        h.tinted.resize(h.texels.argb.size());
        tintTexels(h.texels.argb.data(), h.tinted.data(), h.tinted.size(), c);
        h.tint = c;
    }
    return h.tinted.data();
}

bool SoftwareQuads::draw(SDL_Renderer* r, SDL_Texture* tex, uint64_t serial, const SDL_Vertex q[4],
                         const SDL_Rect* clip) {
    // Serial 0 marks a texture without an identity, whose texels could be mistaken for another's
    // in the table.
    if (!tex || serial == 0) return false;
    const SDL_Color col = q[0].color;
    // The tint is applied to the texels as a whole, so corners of different colours cannot be
    // drawn here.
    for (int k = 1; k < 4; ++k)
        if (!sameColor(q[k].color, col)) return false;
    // Corner 0 and the two edges from it; corner 2 must close the shape.
    const double px = q[0].position.x, py = q[0].position.y;
    const double e1x = q[1].position.x - px, e1y = q[1].position.y - py;
    const double e2x = q[3].position.x - px, e2y = q[3].position.y - py;
    const double u0 = q[0].tex_coord.x, v0 = q[0].tex_coord.y;
    const double f1u = q[1].tex_coord.x - u0, f1v = q[1].tex_coord.y - v0;
    const double f2u = q[3].tex_coord.x - u0, f2v = q[3].tex_coord.y - v0;
    auto near = [](double a, double b, double eps) { return std::fabs(a - b) <= eps; };
    // The mapping below is built from corners 0, 1 and 3 alone. It holds for the whole quad only
    // if corner 2 completes the parallelogram, in position and in texture coordinates.
    if (!near(q[2].position.x, px + e1x + e2x, 0.01) || !near(q[2].position.y, py + e1y + e2y, 0.01) ||
        !near(q[2].tex_coord.x, u0 + f1u + f2u, 1e-5) || !near(q[2].tex_coord.y, v0 + f1v + f2v, 1e-5))
        return false;
    double x0 = px, x1 = px, y0 = py, y1 = py;
    for (int k = 1; k < 4; ++k) {
        x0 = std::min<double>(x0, q[k].position.x);
        x1 = std::max<double>(x1, q[k].position.x);
        y0 = std::min<double>(y0, q[k].position.y);
        y1 = std::max<double>(y1, q[k].position.y);
    }
    // Not finite, or absurd: SDL's way. Texture coordinates stay on the
    // texture (a picture's part of it).
    if (!(x1 - x0 < 1e5 && y1 - y0 < 1e5 && std::fabs(x0) < 1e6 && std::fabs(y0) < 1e6)) return false;
    // Written as a negated range test so that NaN, which fails every comparison, is refused as
    // well.
    for (int k = 0; k < 4; ++k)
        if (!(q[k].tex_coord.x >= -1e-4f && q[k].tex_coord.x <= 1.0001f && q[k].tex_coord.y >= -1e-4f &&
              q[k].tex_coord.y <= 1.0001f))
            return false;
    // The cross product of the edges, by which the mapping from pixels back to the picture is
    // divided; its sign does not matter. For a quarter turn with edges (0, 10) and (-10, 0) it is
    // 100, so s grows by 0.1 per row down and stays constant along a row.
    const double det = e1x * e2y - e1y * e2x;
    if (std::fabs(det) < 1e-9) return true;  // no area: nothing shows
    int tw = 0, th = 0;
    if (SDL_GetRendererOutputSize(r, &tw, &th) != 0) return false;
    // The box is rounded outwards with a pixel to spare, then cut to the target and the clip, so
    // the scratch texture need not hold more than what can be seen.
    SDL_Rect area{static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)), 0, 0};
    area.w = static_cast<int>(std::ceil(x1)) - area.x + 1;
    area.h = static_cast<int>(std::ceil(y1)) - area.y + 1;
    const SDL_Rect target{0, 0, tw, th};
    if (!SDL_IntersectRect(&area, &target, &area)) return true;
    if (clip && !SDL_IntersectRect(&area, clip, &area)) return true;
    Texels* tx = nullptr;
    const uint32_t* src = texels(r, tex, serial, col, tx);
    if (!src) return false;
    SDL_Texture* pic = scratch(r, area.w, area.h);
    if (!pic) return false;
    SDL_RenderSetClipRect(r, clip);  // reading texels back may have changed it

    // s and t: where a pixel centre lies along the two edges (0..1 inside);
    // the texel coordinates follow from them.
    const double ds_dx = e2y / det, ds_dy = -e2x / det, dt_dx = -e1y / det, dt_dy = e1x / det;
    const double W = tx->w, H = tx->h;
    const double du_ds = f1u * W, du_dt = f2u * W, dv_ds = f1v * H, dv_dt = f2v * H;
    // Limits sampling to the texels of the picture's own part, so rounding at an edge cannot pick
    // up a neighbour in the same texture. Coordinates 0.25 to 0.5 in a texture 64 wide give texels
    // 16 to 31.
    auto texRange = [](double a, double b, double c, double d, int size, int& lo, int& hi) {
        const double mn = std::min({a, b, c, d}) * size, mx = std::max({a, b, c, d}) * size;
        lo = std::clamp(static_cast<int>(std::floor(mn)), 0, size - 1);
        hi = std::clamp(static_cast<int>(std::ceil(mx)) - 1, lo, size - 1);
    };
    int ulo, uhi, vlo, vhi;
    texRange(q[0].tex_coord.x, q[1].tex_coord.x, q[2].tex_coord.x, q[3].tex_coord.x, tx->w, ulo, uhi);
    texRange(q[0].tex_coord.y, q[1].tex_coord.y, q[2].tex_coord.y, q[3].tex_coord.y, tx->h, vlo, vhi);

    void* pixels = nullptr;
    int pitch = 0;
    const SDL_Rect local{0, 0, area.w, area.h};
    // A locked streaming texture does not promise its old content, so the loop has to write each
    // pixel of the area, including transparent ones outside the picture.
    if (SDL_LockTexture(pic, &local, &pixels, &pitch) != 0) return false;
    for (int y = 0; y < area.h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(pixels) + static_cast<ptrdiff_t>(y) * pitch);
        // Half a pixel is added because a pixel is judged by its centre.
        const double dx = area.x + 0.5 - px, dy = area.y + y + 0.5 - py;
        const double s0 = dx * ds_dx + dy * ds_dy, t0 = dx * dt_dx + dy * dt_dy;
        int lo = 0, hi = area.w;
        narrow(s0, ds_dx, area.w, lo, hi);
        narrow(t0, dt_dx, area.w, lo, hi);
        // narrow() can leave hi below lo or at -1 when the row misses the picture; these clamps
        // turn that into an empty span, and the two fills then clear the row exactly once.
        lo = std::clamp(lo, 0, area.w);
        hi = std::clamp(hi, lo, area.w);
        std::memset(row, 0, sizeof(uint32_t) * static_cast<size_t>(lo));
        std::memset(row + hi, 0, sizeof(uint32_t) * static_cast<size_t>(area.w - hi));
        // Each row starts afresh from double values and steps in float, so rounding error builds
        // up along one row at most.
        float s = static_cast<float>(s0 + ds_dx * lo), t = static_cast<float>(t0 + dt_dx * lo);
        float u = static_cast<float>(u0 * W + du_ds * (s0 + ds_dx * lo) + du_dt * (t0 + dt_dx * lo));
        float v = static_cast<float>(v0 * H + dv_ds * (s0 + ds_dx * lo) + dv_dt * (t0 + dt_dx * lo));
        const float ds = static_cast<float>(ds_dx), dt = static_cast<float>(dt_dx);
        const float du = static_cast<float>(du_ds * ds_dx + du_dt * dt_dx);
        const float dv = static_cast<float>(dv_ds * ds_dx + dv_dt * dt_dx);
        for (int i = lo; i < hi; ++i, s += ds, t += dt, u += du, v += dv) {
            if (!(s >= 0.f && s < 1.f && t >= 0.f && t < 1.f)) {
                row[i] = 0;
                continue;
            }
            // Dropping the fraction takes the single texel under the pixel centre, with no
            // smoothing between neighbours.
            const int ui = std::clamp(static_cast<int>(u), ulo, uhi), vi = std::clamp(static_cast<int>(v), vlo, vhi);
            row[i] = src[static_cast<size_t>(vi) * static_cast<size_t>(tx->w) + static_cast<size_t>(ui)];
        }
    }
    SDL_UnlockTexture(pic);
    // The tint is already in the texels, so the copy must add none. Pixels left at zero have zero
    // alpha and let the target show through.
    SDL_SetTextureColorMod(pic, 255, 255, 255);
    SDL_SetTextureAlphaMod(pic, 255);
    SDL_RenderCopy(r, pic, &local, &area);
    return true;
}

} // namespace engine
