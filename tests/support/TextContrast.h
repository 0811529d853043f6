#pragma once
// The contrast of a text against what lies behind its letters, on the real
// screen: it is drawn with and without the text, the pixels the text alone
// changes (and that show the text's colour) are its letters, and the ratio is
// taken between the text's colour and the picture behind each of them. The
// 10th percentile is returned: a few pixels of a sparkle behind an outline do
// not decide it, a pale stripe behind a word does. Header-only.

#include "engine/scene/GameObject.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/ui/Contrast.h"
#include "engine/scene/ui/Text.h"
#include "tests/support/Driver.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine::testing {

struct Shot {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    Color at(int x, int y) const {
        uint32_t v = px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
        auto unit = [](uint32_t b) { return static_cast<float>(b & 255) / 255.f; };
        return {unit(v >> 16), unit(v >> 8), unit(v), 1};
    }
};

inline Shot capture(Driver& d) {
    SDL_Surface* s = d.engine().capture();
    Shot out;
    out.w = s->w;
    out.h = s->h;
    out.px.resize(static_cast<size_t>(s->w) * static_cast<size_t>(s->h));
    for (int y = 0; y < s->h; ++y)
        std::copy_n(reinterpret_cast<const uint32_t*>(static_cast<const char*>(s->pixels) + y * s->pitch), s->w,
                    out.px.begin() + static_cast<ptrdiff_t>(y) * s->w);
    SDL_FreeSurface(s);
    return out;
}

inline float textContrast(Driver& d, const std::string& path) {
    GameObject& o = d.object(path);
    auto* t = o.getComponent<Text>();
    if (!t) t = o.getComponentInChildren<Text>(true);
    if (!t) throw std::runtime_error(path + " has no text");
    Shot with = capture(d);
    t->setEnabled(false);
    Shot without = capture(d);
    t->setEnabled(true);
    Rect r = t->gameObject().rect().worldBounds();
    Color ink = t->color().withAlpha(1);
    std::vector<float> ratios;
    int x0 = std::max(0, static_cast<int>(r.x)), y0 = std::max(0, static_cast<int>(r.y));
    int x1 = std::min(with.w, static_cast<int>(r.x + r.w) + 1), y1 = std::min(with.h, static_cast<int>(r.y + r.h) + 1);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            Color a = with.at(x, y), b = without.at(x, y);
            float changed = std::fabs(a.r - b.r) + std::fabs(a.g - b.g) + std::fabs(a.b - b.b);
            float offInk = std::fabs(a.r - ink.r) + std::fabs(a.g - ink.g) + std::fabs(a.b - ink.b);
            if (changed > 0.2f && offInk < 0.3f) ratios.push_back(contrastRatio(ink, b));
        }
    if (ratios.size() < 8) throw std::runtime_error(path + ": its letters were not found on the screen");
    std::sort(ratios.begin(), ratios.end());
    return ratios[ratios.size() / 10];
}

} // namespace engine::testing
