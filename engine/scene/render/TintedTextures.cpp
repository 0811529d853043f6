/*
 * Keeps tinted copies of textures, keyed by serial and colour. find notes in which frames a tint
 * is asked for and makes the copy once the requests span two frames running; endFrame advances the
 * frame count those tests rely on and drops stale entries.
 */
#include "engine/scene/render/TintedTextures.h"

#include "engine/scene/render/TexelReadback.h"

namespace engine {

TintedTextures::~TintedTextures() { clear(); }

void TintedTextures::clear() {
    for (auto& [k, e] : _entries)
        if (e.tex) SDL_DestroyTexture(e.tex);
    _entries.clear();
}

size_t TintedTextures::held() const {
    size_t n = 0;
    for (const auto& [k, e] : _entries) n += e.tex != nullptr;
    return n;
}

// Sweeps every 60th frame, so an unused entry goes 121 to 180 frames after its last use.
void TintedTextures::endFrame() {
    ++_frame;
    if (_frame % 60 != 0) return;
    for (auto it = _entries.begin(); it != _entries.end();) {
        if (_frame - it->second.lastUsed > 120) {
            if (it->second.tex) SDL_DestroyTexture(it->second.tex);
            it = _entries.erase(it);
        } else {
            ++it;
        }
    }
}

SDL_Texture* TintedTextures::find(SDL_Renderer* r, SDL_Texture* tex, uint64_t serial, SDL_Color c) {
    // The and of the four channels is 255 only when each is 255, that is, no tint.
    if (!tex || serial == 0 || (c.r & c.g & c.b & c.a) == 255 || c.a == 0) return nullptr;
    const Key key{serial, (uint32_t{c.r} << 24) | (uint32_t{c.g} << 16) | (uint32_t{c.b} << 8) | c.a};
    auto [it, added] = _entries.try_emplace(key);
    Entry& e = it->second;
    // A gap restarts the run: last used in frame 10, a request in 11 keeps `since`, one in 12
    // resets it.
    if (added || e.lastUsed + 1 < _frame) e.since = _frame;
    e.lastUsed = _frame;
    // Not the first frame to ask for it: pieces of one picture (a panel's
    // nine slices) share a tint within a frame, and a fade changes it on
    // the next.
    if (e.tex || e.failed || e.since == _frame) return e.tex;
    Texels t;
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_ScaleMode scale = SDL_ScaleModeLinear;
    SDL_GetTextureBlendMode(tex, &mode);
    SDL_GetTextureScaleMode(tex, &scale);
    // The copy is drawn blended, so it can stand in only for a blended texture. The failure is
    // remembered so that the costly readback is not repeated each frame.
    if (mode != SDL_BLENDMODE_BLEND || !readTexels(r, tex, t)) {
        e.failed = true;
        return nullptr;
    }
    tintTexels(t.argb.data(), t.argb.data(), t.argb.size(), c);
    e.tex = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, t.w, t.h);
    if (!e.tex || SDL_UpdateTexture(e.tex, nullptr, t.argb.data(), t.w * 4) != 0) {
        if (e.tex) SDL_DestroyTexture(e.tex);
        e.tex = nullptr;
        e.failed = true;
        return nullptr;
    }
    SDL_SetTextureBlendMode(e.tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(e.tex, scale);
    return e.tex;
}

} // namespace engine
