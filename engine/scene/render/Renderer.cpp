/*
 * Turns the world's draw entries into recorded commands, compares them with the last frame's, and
 * draws what the comparison shows is needed. While render() walks the entries, graphics call back
 * into texture(), fillRect(), drawTexture() and drawTriangles(), which append commands and leave
 * the screen alone; drawRecorded() then replays them, partly through the cached picture. Commands
 * hold raw texture pointers, so unused textures are swept after the replay. Serial numbers stored
 * on the textures let two lists be compared although SDL may reuse an address.
 */
#include "engine/scene/render/Renderer.h"

#include "engine/gfx/Svg.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/render/Sprite.h"
#include "engine/scene/ui/Graphic.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace engine {

namespace {
// Clamped before scaling, so an out-of-range colour saturates instead of wrapping; 0.5 gives
// 127.5, which rounds to 128.
Uint8 to8(float v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); }
} // namespace

Renderer::Renderer(SDL_Renderer* sdl, uint32_t screenFormat) : _sdl(sdl), _screenFormat(screenFormat) {
    SDL_SetRenderDrawBlendMode(_sdl, SDL_BLENDMODE_BLEND);
    _textures.reserve(256);
    SDL_RendererInfo info{};
    _software = SDL_GetRendererInfo(_sdl, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) &&
                SDL_RenderTargetSupported(_sdl);
}

// SDL frees a renderer's textures together with it, so the SDL renderer must still be alive when
// this runs.
Renderer::~Renderer() {
    clearTextures();
    dropCache();
}

Vec2 Renderer::outputSize() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(_sdl, &w, &h);
    return {static_cast<float>(w), static_cast<float>(h)};
}

// The serial counter is not reset here, so textures made afterwards differ from the dropped ones
// in command comparison even at the same address.
void Renderer::clearTextures() {
    _tinted.clear();
    for (auto& [k, e] : _textures) SDL_DestroyTexture(e.tex);
    _textures.clear();
    _pending.clear();
}

// Works from the job's own copies and makes no SDL call; the pixels become a texture later, in
// backgroundTexture().
void Renderer::RasterJob::execute() {
    pixels = file.empty() ? gfx::renderSvgData(svg, w, h) : gfx::renderSvgFile(file, w, h);
}

SDL_Texture* Renderer::upload(const gfx::Pixels& px) {
    if (px.width <= 0 || px.height <= 0) return nullptr;
    SDL_Texture* tex = SDL_CreateTexture(_sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, px.width, px.height);
    if (tex) SDL_UpdateTexture(tex, nullptr, px.argb.data(), px.width * 4);
    return tex;
}

SDL_Texture* Renderer::makeTexture(const Sprite& s, int w, int h) {
    if (!s.isVector()) return SDL_CreateTextureFromSurface(_sdl, s.surface());
    return upload(s.svgFile().empty() ? gfx::renderSvgData(s.svgData(), w, h) : gfx::renderSvgFile(s.svgFile(), w, h));
}

// Takes over a new texture and files it under its key. A null one marks the sprite broken, after
// which texture() returns at once, so a failing picture is not tried and reported again each
// frame.
SDL_Texture* Renderer::keep(const Key& key, const std::shared_ptr<Sprite>& sprite, SDL_Texture* tex) {
    if (!tex) {
        sprite->markBroken();
        return nullptr;
    }
    // Incremented before use, so the first serial is 1 and 0 stays free to mean "no serial".
    SDL_SetTextureUserData(tex, reinterpret_cast<void*>(static_cast<uintptr_t>(++_serials)));
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    _textures.emplace(key, Entry{tex, sprite, _frame});
    return tex;
}

SDL_Texture* Renderer::texture(const std::shared_ptr<Sprite>& sprite, int w, int h) {
    if (!sprite || sprite->broken()) return nullptr;
    // A bitmap has one texture whatever size is asked for, so its key is always 0 × 0. The zero
    // width also exempts it from the age limit in collectGarbage().
    if (!sprite->isVector()) w = h = 0;
    else {
        w = std::clamp(w, 1, 8192);
        h = std::clamp(h, 1, 8192);
    }
    Key key{sprite.get(), w, h};
    auto it = _textures.find(key);
    if (it != _textures.end()) {
        // The key holds a bare address, which a new sprite may have taken over from a dead one.
        // The weak pointer settles whether the entry belongs to this sprite, without keeping the
        // sprite alive.
        if (it->second.sprite.lock() == sprite) {
            it->second.lastUsed = _frame;
            return it->second.tex;
        }
        // A dead sprite's entry at a reused address.
        SDL_DestroyTexture(it->second.tex);
        _textures.erase(it);
    }
    // The second condition picks up a job already started for this size even when rasters are to
    // be made at once, as for a screenshot, so the work is not done twice.
    if (sprite->isVector() && ((_backgroundRasters && !_waitForRasters) || _pending.count(key)))
        return backgroundTexture(sprite, key);
    SDL_Texture* tex = nullptr;
    try {
        tex = makeTexture(*sprite, w, h);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot draw %s: %s\n", sprite->name().c_str(), e.what());
    }
    return keep(key, sprite, tex);
}

SDL_Texture* Renderer::backgroundTexture(const std::shared_ptr<Sprite>& sprite, const Key& key) {
    auto p = _pending.find(key);
    if (p != _pending.end() && p->second.sprite.lock() != sprite) {
        _pending.erase(p);  // a dead sprite's raster at a reused address
        p = _pending.end();
    }
    if (p == _pending.end()) {
        auto job = std::make_unique<RasterJob>();
        job->file = sprite->svgFile();
        if (job->file.empty()) job->svg = sprite->svgData();
        job->w = key.w;
        job->h = key.h;
        p = _pending.emplace(key, Pending{JobPool::shared().schedule(std::move(job)), sprite, _frame}).first;
    }
    // Refreshed while the job is still running, so collectGarbage() does not drop a raster that is
    // being waited for.
    p->second.lastUsed = _frame;
    if (!_waitForRasters && !p->second.job.isCompleted()) return standIn(sprite.get());
    SDL_Texture* tex = nullptr;
    try {
        std::unique_ptr<RasterJob> done = p->second.job.take();
        tex = upload(done->pixels);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "cannot draw %s: %s\n", sprite->name().c_str(), e.what());
    }
    // Erased on failure too: the null texture then makes keep() mark the sprite broken, and no new
    // job is scheduled for it.
    _pending.erase(p);
    return keep(key, sprite, tex);
}

SDL_Texture* Renderer::standIn(const Sprite* sprite) const {
    SDL_Texture* best = nullptr;
    long long bestArea = 0;
    // Entries whose sprite has died are passed over, since the same address may now belong to
    // another sprite.
    for (const auto& [k, e] : _textures)
        if (k.sprite == sprite && !e.sprite.expired() && static_cast<long long>(k.w) * k.h > bestArea) {
            best = e.tex;
            bestArea = static_cast<long long>(k.w) * k.h;
        }
    return best;
}

// Advances the frame count that lastUsed is measured in, and sweeps on every 60th frame. A raster
// last used in frame 10 survives the sweep at 300 (age 290) and goes at 360 (age 350).
void Renderer::collectGarbage() {
    ++_frame;
    _quads.endFrame();
    _tinted.endFrame();
    if (_frame % 60 != 0) return;
    for (auto it = _textures.begin(); it != _textures.end();) {
        bool dead = it->second.sprite.expired();
        bool stale = it->first.w != 0 && _frame - it->second.lastUsed > 300;
        if (dead || stale) {
            SDL_DestroyTexture(it->second.tex);
            it = _textures.erase(it);
        } else {
            ++it;
        }
    }
    // Rasters asked for and not drawn since (the artwork went, or a tween
    // passed through that size).
    for (auto it = _pending.begin(); it != _pending.end();) {
        if (it->second.sprite.expired() || _frame - it->second.lastUsed > 60) it = _pending.erase(it);
        else ++it;
    }
}

void Renderer::setClip(const Rect* r) {
    if (!r) {
        _frameCmds.setClip(nullptr);
        return;
    }
    // Rounded outwards, so pixels partly covered by the clip stay visible: x 10.4 with width 5.2
    // runs to 15.6 and becomes 10 to 16.
    int x0 = static_cast<int>(std::floor(r->x)), y0 = static_cast<int>(std::floor(r->y));
    int x1 = static_cast<int>(std::ceil(r->x + r->w)), y1 = static_cast<int>(std::ceil(r->y + r->h));
    SDL_Rect sr{x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
    if (sr.w == 0 || sr.h == 0) sr = {-10, -10, 1, 1};  // clips everything away
    _frameCmds.setClip(&sr);
}

uint64_t Renderer::serialOf(SDL_Texture* tex) const {
    return tex ? static_cast<uint64_t>(reinterpret_cast<uintptr_t>(SDL_GetTextureUserData(tex))) : 0;
}

void Renderer::fillRect(const Affine& m, const Rect& l, Color c) {
    if (c.a <= 0) return;
    if (m.axisAligned()) {
        Vec2 p = m.apply(l.min());
        _frameCmds.fill(SDL_FRect{p.x, p.y, l.w * m.a, l.h * m.d}, SDL_Color{to8(c.r), to8(c.g), to8(c.b), to8(c.a)});
        return;
    }
    // A turned or skewed rectangle goes out as two untextured triangles sharing the diagonal from
    // corner 0 to corner 2.
    SDL_Vertex v[4];
    Vec2 pts[4] = {m.apply({l.x, l.y}), m.apply({l.x + l.w, l.y}), m.apply({l.x + l.w, l.y + l.h}),
                   m.apply({l.x, l.y + l.h})};
    SDL_Color col{to8(c.r), to8(c.g), to8(c.b), to8(c.a)};
    for (int i = 0; i < 4; ++i) v[i] = SDL_Vertex{{pts[i].x, pts[i].y}, col, {0, 0}};
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    _frameCmds.geometry(nullptr, 0, v, 4, idx, 6);
}

void Renderer::drawTexture(SDL_Texture* tex, const Rect& src, const Affine& m, const Rect& l, Color c) {
    if (!tex || c.a <= 0 || src.w <= 0 || src.h <= 0) return;
    SDL_Color col{to8(c.r), to8(c.g), to8(c.b), to8(c.a)};
    // Whole-pixel source rectangles go through the renderer's copy, which
    // the software renderer does much faster than triangles.
    bool wholeSrc = src.x == std::floor(src.x) && src.y == std::floor(src.y) && src.w == std::floor(src.w) &&
                    src.h == std::floor(src.h);
    // Zero b and c rule out turning and skewing; a zero scale is excluded because it leaves no
    // area to flip.
    const bool mirrored = m.b == 0 && m.c == 0 && (m.a < 0 || m.d < 0) && m.a != 0 && m.d != 0;
    if (wholeSrc && (m.axisAligned() || mirrored)) {
        SDL_Rect s{static_cast<int>(src.x), static_cast<int>(src.y), static_cast<int>(src.w), static_cast<int>(src.h)};
        // Edges on whole pixels, each rounded once: pieces that meet (a
        // nine-slice) then meet exactly, where truncating x and width apart
        // can leave a one-pixel gap between them.
        // A negative scale (a picture turned over) is the same copy, flipped.
        Vec2 p0 = m.apply(l.min()), p1 = m.apply(l.max());
        // Two pieces spanning 10.3 to 20.6 and 20.6 to 30.9 become 10 to 21 and 21 to 31. The min
        // and max put the edges in order when a negative scale has swapped them.
        float x0 = std::round(std::min(p0.x, p1.x)), y0 = std::round(std::min(p0.y, p1.y));
        SDL_FRect d{x0, y0, std::round(std::max(p0.x, p1.x)) - x0, std::round(std::max(p0.y, p1.y)) - y0};
        // A piece whose two edges round to the same pixel is dropped.
        if (d.w <= 0 || d.h <= 0) return;
        int flip = mirrored ? (m.a < 0 ? SDL_FLIP_HORIZONTAL : 0) | (m.d < 0 ? SDL_FLIP_VERTICAL : 0) : SDL_FLIP_NONE;
        // If a ready-tinted texture is available it replaces the original, and the command's
        // colour becomes white so the tint is not applied twice. It gets a serial of its own when
        // first seen here; without one, comparison could not tell it from a later texture at its
        // address. Otherwise the original goes out with its tint.
        if (_software) {
            if (SDL_Texture* tinted = _tinted.find(_sdl, tex, serialOf(tex), col)) {
                if (serialOf(tinted) == 0)
                    SDL_SetTextureUserData(tinted, reinterpret_cast<void*>(static_cast<uintptr_t>(++_serials)));
                tex = tinted;
                col = SDL_Color{255, 255, 255, 255};
            }
        }
        _frameCmds.copy(tex, serialOf(tex), s, d, col, static_cast<SDL_RendererFlip>(flip));
        return;
    }
    int tw = 1, th = 1;
    // Triangles take coordinates as fractions of the whole texture, so a source x of 32 in a
    // texture 128 wide becomes 0.25.
    SDL_QueryTexture(tex, nullptr, nullptr, &tw, &th);
    const float fw = static_cast<float>(tw), fh = static_cast<float>(th);
    float u0 = src.x / fw, v0 = src.y / fh, u1 = (src.x + src.w) / fw, v1 = (src.y + src.h) / fh;
    Vec2 pts[4] = {m.apply({l.x, l.y}), m.apply({l.x + l.w, l.y}), m.apply({l.x + l.w, l.y + l.h}),
                   m.apply({l.x, l.y + l.h})};
    SDL_Vertex v[4] = {{{pts[0].x, pts[0].y}, col, {u0, v0}},
                       {{pts[1].x, pts[1].y}, col, {u1, v0}},
                       {{pts[2].x, pts[2].y}, col, {u1, v1}},
                       {{pts[3].x, pts[3].y}, col, {u0, v1}}};
    static const int idx[6] = {0, 1, 2, 0, 2, 3};
    _frameCmds.geometry(tex, serialOf(tex), v, 4, idx, 6);
}

void Renderer::drawTriangles(SDL_Texture* tex, const SDL_Vertex* v, int count, const int* indices, int n) {
    _frameCmds.geometry(tex, serialOf(tex), v, count, indices, n);
}

void Renderer::setBackground(Color c) {
    // Alpha is left out of the comparison because clearTarget() always clears with full opacity.
    if (c.r != _background.r || c.g != _background.g || c.b != _background.b) invalidate();
    _background = c;
}

// Keeps the cache texture but counts none of its content as usable, so the next use starts with a
// clear.
void Renderer::invalidate() {
    _valid = false;
    _cached = 0;
}

void Renderer::dropCache() {
    if (_cache) SDL_DestroyTexture(_cache);
    _cache = nullptr;
    _cacheW = _cacheH = 0;
    _cached = 0;
}

// Must run while the screen is the current target, because SDL reports the size of whatever target
// is set. After a size change dropCache() has set _cached to 0, which makes the caller paint the
// new texture from the first command.
bool Renderer::makeCache() {
    Vec2 sz = outputSize();
    int w = static_cast<int>(sz.x), h = static_cast<int>(sz.y);
    if (_cache && w == _cacheW && h == _cacheH) return true;
    dropCache();
    if (w <= 0 || h <= 0 || !SDL_RenderTargetSupported(_sdl)) return false;
    _cache = SDL_CreateTexture(_sdl, _screenFormat, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!_cache) return false;
    // The cached picture replaces what is under it, so copying it needs no clear beforehand.
    SDL_SetTextureBlendMode(_cache, SDL_BLENDMODE_NONE);
    _cacheW = w;
    _cacheH = h;
    return true;
}

bool Renderer::render(const World& world, bool always) {
    _frameCmds.clear();
    // A screenshot shows every picture at its own size, however long it takes.
    _waitForRasters = always;
    const DrawList& dl = world.drawList();
    int clip = -1;
    for (const DrawEntry& e : dl.entries()) {
        if (e.alpha <= 0) continue;
        if (e.clip != clip) {
            clip = e.clip;
            setClip(clip >= 0 ? &dl.clip(clip) : nullptr);
        }
        e.graphic->draw(*this, e);
    }
    _waitForRasters = false;
    size_t n = _frameCmds.size();
    size_t prefix = _valid ? _frameCmds.commonPrefix(_lastCmds) : 0;
    // Both counts matter: if the last frame had 10 commands and this one has just the first 8 of
    // them, the prefix equals n, yet two things must vanish from the screen.
    bool drew = always || !_valid || prefix != n || n != _lastCmds.size();
    if (drew) drawRecorded(prefix, always);
    else _lastPrefix = n;
    collectGarbage();
    return drew;
}

void Renderer::clearTarget() {
    SDL_RenderSetClipRect(_sdl, nullptr);
    SDL_SetRenderDrawColor(_sdl, to8(_background.r), to8(_background.g), to8(_background.b), 255);
    SDL_RenderClear(_sdl);
}

// Uses the list of the last drawn frame and leaves the cache and its counters untouched.
void Renderer::repaintInFull() {
    clearTarget();
    replay(_lastCmds, 0, _lastCmds.size());
}

// Chooses how many leading commands the cache should hold, brings it up to that, then draws cache
// and remainder on the screen. With 40 cached, a prefix of 55 and a previous prefix of 60,
// commands 40 to 54 are added to the cache and the rest follow on the screen. With a prefix of 30
// the cache is cleared and painted again with the first 30.
void Renderer::drawRecorded(size_t prefix, bool always) {
    ++_drawn;
    size_t n = _frameCmds.size();
    // Something cached changed: draw the cache again up to the change. Else
    // it grows by what has stayed the same over the last three frames (not
    // for a screenshot, which is no frame of its own).
    bool rebuild = _cached > prefix;
    size_t want = rebuild ? prefix : std::max(_cached, std::min(prefix, _lastPrefix));
    if (always && !rebuild) want = _cached;
    // This may replace the cache after a resize and so zero _cached; the test for growth has to
    // come after it. Without a cache the whole list is drawn directly.
    if (want > 0 && !makeCache()) want = 0;
    if (rebuild || want == 0) _cached = 0;
    if (want > _cached) {
        SDL_SetRenderTarget(_sdl, _cache);
        if (_cached == 0) clearTarget();
        replay(_frameCmds, _cached, want);
        _cached = want;
        SDL_SetRenderTarget(_sdl, nullptr);
    }
    if (_cached > 0) {
        // A clip left on the renderer would cut the cached picture, which has to cover the whole
        // screen.
        SDL_RenderSetClipRect(_sdl, nullptr);
        SDL_RenderCopy(_sdl, _cache, nullptr, nullptr);
    } else {
        clearTarget();
    }
    replay(_frameCmds, _cached, n);
    _lastPrefix = prefix;
    // The list just drawn becomes the one to compare with, and the older list is cleared at the
    // next render().
    _lastCmds.swap(_frameCmds);
    _valid = true;
}

// Returns nullptr if the surface cannot be made or the pixels cannot be read, freeing the surface
// in the second case.
SDL_Surface* Renderer::readPixels() const {
    Vec2 sz = outputSize();
    int w = static_cast<int>(sz.x), h = static_cast<int>(sz.y);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    if (SDL_RenderReadPixels(_sdl, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) != 0) {
        SDL_FreeSurface(s);
        return nullptr;
    }
    return s;
}

} // namespace engine
