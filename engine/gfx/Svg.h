#pragma once
// SVG artwork rendered to plain pixels.
//
// The document is drawn into a width x height canvas the way a browser draws
// an <svg> element of that size: the viewBox is scaled uniformly to fit and
// centred (the file's own preserveAspectRatio applies, so "none" stretches).
// Our artwork is drawn at the aspect it is meant to be shown at, so asking
// for a size of that aspect fills the canvas exactly.
//
// A width or height of 0 (or less) is taken from the document's intrinsic
// aspect; both 0 renders at the document's intrinsic size in pixels.
//
// Rendering is not cached here; callers keep the textures they make.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace engine::gfx {

// Straight (non-premultiplied) ARGB8888, one uint32_t per pixel with alpha in
// the top byte, row-major without padding: the layout of
// SDL_PIXELFORMAT_ARGB8888 with a pitch of width * 4.
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint32_t> argb;
};

// Throws std::runtime_error naming the file and librsvg's message when the
// file cannot be read or parsed, or the document cannot be drawn.
Pixels renderSvgFile(const std::filesystem::path& file, int width, int height);
// The same for a document held in memory (relative references are not resolved).
Pixels renderSvgData(std::string_view svg, int width, int height);

} // namespace engine::gfx
