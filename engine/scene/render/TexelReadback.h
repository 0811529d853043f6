#pragma once
// A texture's texels read back from the renderer, as ARGB8888 rows: copied
// unblended onto a cleared target of its size, then read. The renderer's
// current target, clip aside, is as it was (callers set their clip again).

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

} // namespace engine
