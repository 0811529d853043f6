/*
 * Copies a texture into CPU memory by drawing it on a temporary target and reading that back, and
 * multiplies texels by a tint. The texture's blend mode and modulation are saved, neutralised for
 * the copy and put back, so the caller sees them unchanged.
 */
#include "engine/scene/render/TexelReadback.h"

namespace engine {

bool readTexels(SDL_Renderer* r, SDL_Texture* tex, Texels& out) {
    out = Texels{};
    int w = 0, h = 0;
    if (!tex || SDL_QueryTexture(tex, nullptr, nullptr, &w, &h) != 0 || w <= 0 || h <= 0) return false;
    SDL_Texture* copy = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!copy) return false;
    std::vector<uint32_t> argb(static_cast<size_t>(w) * static_cast<size_t>(h));
    SDL_Texture* back = SDL_GetRenderTarget(r);
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(tex, &mode);
    Uint8 cr = 255, cg = 255, cb = 255, ca = 255;
    SDL_GetTextureColorMod(tex, &cr, &cg, &cb);
    SDL_GetTextureAlphaMod(tex, &ca);
    // If the target cannot be set, nothing on the texture has been altered yet, so there is
    // nothing to restore.
    bool ok = SDL_SetRenderTarget(r, copy) == 0;
    if (ok) {
        SDL_RenderSetClipRect(r, nullptr);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
        SDL_RenderClear(r);
        // Without blending or modulation, the copy receives the texels' own colour and alpha.
        SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_NONE);
        SDL_SetTextureColorMod(tex, 255, 255, 255);
        SDL_SetTextureAlphaMod(tex, 255);
        ok = SDL_RenderCopy(r, tex, nullptr, nullptr) == 0 &&
             SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_ARGB8888, argb.data(), w * 4) == 0;
        SDL_SetTextureBlendMode(tex, mode);
        SDL_SetTextureColorMod(tex, cr, cg, cb);
        SDL_SetTextureAlphaMod(tex, ca);
        SDL_SetRenderTarget(r, back);
    }
    SDL_DestroyTexture(copy);
    if (!ok) return false;
    out.argb = std::move(argb);
    out.w = w;
    out.h = h;
    return true;
}

// Integer division rounds down: a channel of 200 under a tint of 128 gives 25600 / 255 = 100. Each
// texel is read before it is written, so tinting in place works.
void tintTexels(const uint32_t* in, uint32_t* out, size_t n, SDL_Color c) {
    for (size_t i = 0; i < n; ++i) {
        const uint32_t p = in[i];
        const uint32_t a = ((p >> 24) * c.a) / 255, r = (((p >> 16) & 0xff) * c.r) / 255,
                       g = (((p >> 8) & 0xff) * c.g) / 255, b = ((p & 0xff) * c.b) / 255;
        out[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
}

} // namespace engine
