/*
 * Keeps opened SDL_ttf fonts in one process-wide table keyed by file path and pixel size, so
 * asking again for the same pair returns the font already open. A name is first resolved to a
 * path, which is remembered in a second table. The fonts belong to the table: callers borrow the
 * pointer, and it dangles once clear() has run.
 */
#include "engine/scene/render/FontCache.h"

#include "engine/gfx/Fonts.h"
#include "engine/storage/Storage.h"

#include <SDL_ttf.h>

#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace engine {

namespace {
struct Fonts {
    std::map<std::pair<std::string, int>, TTF_Font*> open;
    std::map<std::string, std::filesystem::path, std::less<>> paths;
    Fonts() {
        if (!TTF_WasInit() && TTF_Init() != 0) throw std::runtime_error(std::string("TTF_Init: ") + TTF_GetError());
    }
    ~Fonts() {
        for (auto& [k, f] : open) TTF_CloseFont(f);
    }
};
Fonts& fonts() {
    // Built on first use, which also starts SDL_ttf. If that throws, the object stays unbuilt and
    // the next call tries again.
    static Fonts f;
    return f;
}
} // namespace

namespace {
// The display face emboldened further, for letters that must read at a glance.
constexpr std::string_view kHeavy = "heavy";
} // namespace

std::filesystem::path FontCache::resolve(std::string_view name) {
    auto& f = fonts();
    if (auto it = f.paths.find(name); it != f.paths.end()) return it->second;
    std::filesystem::path p;
    if (name == "display" || name == "regular" || name == "light") {
        p = gfx::fontPath(name);
    } else if (name == kHeavy) {
        p = gfx::fontPath("display");
    } else {
        p = std::filesystem::path(name);
        if (p.is_relative()) p = Storage::assetsDir() / p;
    }
    f.paths.emplace(std::string(name), p);
    return p;
}

TTF_Font* FontCache::get(std::string_view name, int px) {
    auto& f = fonts();
    if (px < 1) px = 1;
    std::filesystem::path file = resolve(name);
    const bool heavy = name == kHeavy;
    // "display" and "heavy" open the same file, but the bold style is set on the font object, so
    // at 24 px they need two entries; the suffix keeps them apart.
    auto key = std::make_pair(file.string() + (heavy ? "#heavy" : ""), px);
    if (auto it = f.open.find(key); it != f.open.end()) return it->second;
    TTF_Font* font = TTF_OpenFont(file.c_str(), px);
    if (!font) throw std::runtime_error("cannot open font " + file.string() + ": " + TTF_GetError());
    if (heavy) TTF_SetFontStyle(font, TTF_STYLE_BOLD);
    f.open.emplace(std::move(key), font);
    return font;
}

void FontCache::clear() {
    auto& f = fonts();
    for (auto& [k, font] : f.open) TTF_CloseFont(font);
    f.open.clear();
}

} // namespace engine
