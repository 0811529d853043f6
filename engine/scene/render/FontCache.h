#pragma once
// Opened TTF fonts, by file and pixel size. Font names ("display",
// "regular", "light") resolve through engine::gfx::fontPath, and "heavy" is
// the display face drawn emboldened; anything else is
// a path to a font file (relative paths are under the assets folder).

#include <filesystem>
#include <string_view>

typedef struct _TTF_Font TTF_Font;

namespace engine {

class FontCache {
public:
    // The font at that pixel size, opened on first use and kept. Throws
    // std::runtime_error naming the font when it cannot be opened.
    static TTF_Font* get(std::string_view nameOrPath, int pixelSize);
    static std::filesystem::path resolve(std::string_view nameOrPath);
    // Closes every font (low memory, tests).
    static void clear();
};

} // namespace engine
