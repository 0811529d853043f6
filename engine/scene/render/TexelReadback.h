#pragma once
// A texture's texels read back from the renderer, as ARGB8888 rows: copied
// unblended onto a cleared target of its size, then read. The renderer's
// current target, clip aside, is as it was (callers set their clip again).
// And texels tinted as SDL's blitter tints them.

#include <SDL.h>

#include <cstdint>
#include <vector>

namespace engine {

struct Texels {
    std::vector<uint32_t> argb;
    int w = 0, h = 0;
};

// False, `out` left empty, when the renderer cannot make the target or read
// it.
bool readTexels(SDL_Renderer* r, SDL_Texture* tex, Texels& out);

// The blitter's colour and alpha modulation: each channel times the tint's,
// / 255. `in` and `out` may be the same.
void tintTexels(const uint32_t* in, uint32_t* out, size_t n, SDL_Color tint);

} // namespace engine
