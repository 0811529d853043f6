/*
 * Draws a label from a cached picture of its text, made again only when something that shapes it
 * changes. The setters just mark it dirty; draw finds the pixel scale, compares it and, where it
 * matters, the box with those of the cached raster, and calls rasterise if they differ. That
 * chooses a pixel size, breaks the text into lines and copies them in white onto one surface, so
 * colour and shadow are mere tints at drawing time.
 */
#include "engine/scene/ui/Text.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/render/FontCache.h"
#include "engine/scene/render/Renderer.h"
#include "engine/scene/render/Sprite.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace engine {

namespace {

int widthOf(TTF_Font* f, const std::string& s) {
    int w = 0, h = 0;
    if (s.empty()) return 0;
    TTF_SizeUTF8(f, s.c_str(), &w, &h);
    return w;
}

// Lines at "\n"; with maxWidth >= 0 also at spaces, greedily. A word wider
// than the line stays whole.
void breakLines(TTF_Font* f, const std::string& text, int maxWidth, std::vector<std::string>& out) {
    out.clear();
    size_t pos = 0;
    // The <= lets an empty last line through: "a\n" gives "a" and "", and an empty text gives one
    // empty line.
    while (pos <= text.size()) {
        size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) nl = text.size();
        std::string para = text.substr(pos, nl - pos);
        pos = nl + 1;
        if (maxWidth < 0 || widthOf(f, para) <= maxWidth) {
            out.push_back(para);
            continue;
        }
        std::string cur;
        size_t wp = 0;
        while (wp <= para.size()) {
            size_t sp = para.find(' ', wp);
            if (sp == std::string::npos) sp = para.size();
            std::string word = para.substr(wp, sp - wp);
            wp = sp + 1;
            // Runs of spaces collapse here, but only in a paragraph too wide for the line; one
            // that fits was kept unchanged above.
            if (word.empty()) continue;
            std::string candidate = cur.empty() ? word : cur + " " + word;
            if (!cur.empty() && widthOf(f, candidate) > maxWidth) {
                out.push_back(cur);
                cur = word;
            } else {
                cur = candidate;
            }
        }
        out.push_back(cur);
    }
}

struct Measure {
    int w = 0, h = 0;
};
Measure measure(TTF_Font* f, const std::vector<std::string>& lines) {
    Measure m;
    for (auto& l : lines) m.w = std::max(m.w, widthOf(f, l));
    m.h = TTF_FontLineSkip(f) * static_cast<int>(lines.size());
    return m;
}

} // namespace

void Text::setText(std::string_view t) {
    if (_text == t) return;
    _text.assign(t);
    invalidate();
}
void Text::setFont(std::string_view f) {
    if (_font == f) return;
    _font.assign(f);
    invalidate();
}
void Text::setFontSize(float s) {
    if (_size == s) return;
    _size = s;
    // Lets shownSize() answer with the new size until the next rasterising works out the real one.
    _shownSize = s;
    invalidate();
}
void Text::setAlignment(Alignment a) {
    if (_align == a) return;
    _align = a;
    invalidate();
}
void Text::setWrap(bool on) {
    if (_wrap == on) return;
    _wrap = on;
    invalidate();
}
void Text::setBestFit(bool on, float minSize) {
    if (_bestFit == on && _minSize == minSize) return;
    _bestFit = on;
    _minSize = minSize;
    invalidate();
}

void Text::rasterise(float scale, Vec2 box) {
    _dirty = false;
    _failed = false;
    _rasterScale = scale;
    _rasterBox = box;
    // Dropped before the work starts, so if a step below throws, draw finds no raster and shows
    // nothing instead of the old text.
    _raster.reset();
    // A size of 40 at scale 1.5 gives 60 pixels; the floor of 1 keeps a tiny scale from asking for
    // a font of size 0.
    int maxPx = std::max(1, static_cast<int>(std::lround(_size * scale)));
    int wrapW = _wrap ? static_cast<int>(box.x) : -1;
    std::vector<std::string> lines;
    int px = maxPx;
    if (_bestFit) {
        // Taking the smaller of the two sizes keeps lo from exceeding hi when minSize is larger
        // than the font size.
        int lo = std::max(1, static_cast<int>(std::lround(std::min(_minSize, _size) * scale)));
        int hi = maxPx;
        // Each try overwrites lines, so the text is broken again below at the size finally chosen.
        auto fits = [&](int p) {
            TTF_Font* f = FontCache::get(_font, p);
            breakLines(f, _text, wrapW, lines);
            Measure m = measure(f, lines);
            return static_cast<float>(m.w) <= box.x + 0.5f && static_cast<float>(m.h) <= box.y + 0.5f;
        };
        if (!fits(hi)) {
            // Largest size in [lo, hi) that fits; lo when none does.
            int best = lo;
            int a = lo, b = hi - 1;
            // Binary search, relying on smaller sizes fitting whenever a larger one does. From
            // 10..59 it tries 34; if that fits it tries 47, and if that does not, it goes on in
            // 35..46.
            while (a <= b) {
                int mid = (a + b) / 2;
                if (fits(mid)) {
                    best = mid;
                    a = mid + 1;
                } else {
                    b = mid - 1;
                }
            }
            px = best;
        }
    }
    TTF_Font* font = FontCache::get(_font, px);
    breakLines(font, _text, wrapW, lines);
    Measure m = measure(font, lines);
    _shownSize = static_cast<float>(px) / scale;
    if (m.w <= 0 || m.h <= 0) return;
    SDL_Surface* surf = SDL_CreateRGBSurfaceWithFormat(0, m.w, m.h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surf) return;
    SDL_FillRect(surf, nullptr, 0);
    int skip = TTF_FontLineSkip(font);
    for (size_t i = 0; i < lines.size(); ++i) {
        // A skipped line still takes up its row, since the offset comes from its index.
        if (lines[i].empty()) continue;
        SDL_Surface* ls = TTF_RenderUTF8_Blended(font, lines[i].c_str(), SDL_Color{255, 255, 255, 255});
        if (!ls) continue;
        // Copies the glyphs' alpha as it is; blending onto the clear surface would darken their
        // soft edges.
        SDL_SetSurfaceBlendMode(ls, SDL_BLENDMODE_NONE);
        int x = 0;
        if (_align.h == HAlign::Center) x = (m.w - ls->w) / 2;
        else if (_align.h == HAlign::Right) x = m.w - ls->w;
        SDL_Rect dst{x, static_cast<int>(i) * skip, ls->w, ls->h};
        SDL_BlitSurface(ls, nullptr, surf, &dst);
        SDL_FreeSurface(ls);
    }
    _raster = Sprite::fromSurface(surf, "text");
}

void Text::draw(Renderer& r, const DrawEntry& e) {
    if (_text.empty()) return;
    const Affine& m = rectTransform().worldMatrix();
    Rect local = rectTransform().rect();
    float s = _rs.pick(m.uniformScale());
    if (s <= 0) return;
    Vec2 box = local.size() * s;
    // Without wrapping or best fit the box has no influence on the raster, so a resized rectangle
    // only moves it.
    bool boxMatters = _wrap || _bestFit;
    if (_dirty || s != _rasterScale ||
        (boxMatters && (std::fabs(box.x - _rasterBox.x) > 0.5f || std::fabs(box.y - _rasterBox.y) > 0.5f))) {
        // After a failure a new scale or box is not enough to try again; a setter must mark the
        // text dirty. This keeps the message from repeating while the window is resized.
        if (_failed && !_dirty) return;
        try {
            rasterise(s, box);
        } catch (const std::exception& ex) {
            _failed = true;
            _dirty = false;
            std::fprintf(stderr, "cannot draw text of %s: %s\n", gameObject().path().c_str(), ex.what());
            return;
        }
    }
    if (!_raster) return;
    SDL_Texture* tex = r.texture(_raster);
    if (!tex) return;
    Vec2 tpx = _raster->size();
    // Back from pixels to local units: 120 pixels at scale 1.5 are 80 units wide.
    Vec2 tsz = tpx / s;
    float x = local.x, y = local.y;
    // The lines are already aligned to each other inside the raster; this aligns the whole block
    // in the rectangle.
    if (_align.h == HAlign::Center) x += (local.w - tsz.x) * 0.5f;
    else if (_align.h == HAlign::Right) x += local.w - tsz.x;
    if (_align.v == VAlign::Middle) y += (local.h - tsz.y) * 0.5f;
    else if (_align.v == VAlign::Bottom) y += local.h - tsz.y;
    if (m.axisAligned() && std::fabs(m.a - s) < 1e-3f && std::fabs(m.d - s) < 1e-3f) {
        // Whole pixels, so the glyphs land 1:1 on the screen.
        Vec2 w = m.apply({x, y});
        // Rounds in the target space, then inverts the matrix: with a = 1.5 and tx = 10, x = 3.1
        // maps to 14.65, rounds to 15 and comes back as 3.33.
        x = (std::round(w.x) - m.tx) / m.a;
        y = (std::round(w.y) - m.ty) / m.d;
    }
    Rect src{0, 0, tpx.x, tpx.y};
    Color c = drawColor(e);
    if (_shadow) {
        Color sc = _shadowColor;
        // The shadow fades along with the label: 0.5 under a label at alpha 0.4 is drawn at 0.2.
        sc.a *= c.a;
        r.drawTexture(tex, src, m, Rect{x + _shadowOffset.x, y + _shadowOffset.y, tsz.x, tsz.y}, sc);
    }
    r.drawTexture(tex, src, m, Rect{x, y, tsz.x, tsz.y}, c);
}

} // namespace engine
