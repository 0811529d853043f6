#pragma once
// Turned pictures for SDL's software renderer. Its own ways of drawing a
// picture turned at an angle (textured triangles, or a turned copy) take a
// general per-pixel path: a gently tilted logo cost a millisecond a frame, a
// spinning glow behind the results three. Here a turned, tinted picture
// (a parallelogram of its texture) is mapped into a scratch picture pixel by
// pixel, sampling the nearest texel as the triangle filler does, and the
// scratch goes onto the target through the blitter's fast blend.
//
// The texels come from a copy of the texture read back once, kept while the
// texture is drawn turned.

#include "engine/scene/render/TexelReadback.h"

#include <SDL.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine {

class SoftwareQuads {
public:
    SoftwareQuads() = default;
    ~SoftwareQuads();
    SoftwareQuads(const SoftwareQuads&) = delete;
    SoftwareQuads& operator=(const SoftwareQuads&) = delete;

    // Four corners in order around a parallelogram, in target pixels, with
    // texture coordinates (0..1) spanning a parallelogram of the texture
    // too, all of one colour. Draws it on the renderer's current target
    // within `clip` (nullptr: none) and leaves that clip set. False, having
    // drawn nothing, when the corners are no such shape or the texels
    // cannot be had: the caller draws it another way.
    bool draw(SDL_Renderer* r, SDL_Texture* tex, uint64_t serial, const SDL_Vertex corners[4], const SDL_Rect* clip);
    // Called once a frame: drops texel copies of textures not drawn turned
    // for a while (and of textures gone, whose serials never come again).
    void endFrame();
    size_t copiesHeld() const { return _texels.size(); }

private:
    struct Held {
        Texels texels;
        unsigned long long lastUsed = 0;
        // The texels in the tint they were last drawn with (a glow keeps its
        // tint from frame to frame).
        std::vector<uint32_t> tinted;
        SDL_Color tint{255, 255, 255, 255};
    };
    // The texture's texels in tint `c` (nullptr: cannot be read); `size`
    // gets their width and height.
    const uint32_t* texels(SDL_Renderer* r, SDL_Texture* tex, uint64_t serial, SDL_Color c, Texels*& size);
    SDL_Texture* scratch(SDL_Renderer* r, int w, int h);

    std::unordered_map<uint64_t, Held> _texels;  // by texture serial
    SDL_Texture* _scratch = nullptr;
    int _w = 0, _h = 0;
    unsigned long long _frame = 0;
};

} // namespace engine
