/*
 * Builds sprites from files, encoded bytes, raw pixels, surfaces or SVG markup. Bitmaps are
 * decoded at once into an SDL surface, while vector artwork keeps only its file path or markup and
 * its declared size. The bitmap factories that work from memory end in fromSurface, and files go
 * through load, which shares live sprites by path.
 */
#include "engine/scene/render/Sprite.h"

#include "engine/storage/Storage.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdlib>
#include <map>
#include <cstring>
#include <regex>
#include <stdexcept>

namespace engine {

namespace {
// Weak pointers, so the cache keeps no sprite alive. std::less<> lets a string_view be looked up
// without building a string.
std::map<std::string, std::weak_ptr<Sprite>, std::less<>>& spriteCache() {
    static std::map<std::string, std::weak_ptr<Sprite>, std::less<>> c;
    return c;
}

// Copied first because strtof needs a terminated string, which a view does not promise. Text that
// is no number gives 0.
float number(std::string_view s) {
    std::string t(s);
    return std::strtof(t.c_str(), nullptr);
}
} // namespace

Sprite::~Sprite() {
    if (_surface) SDL_FreeSurface(_surface);
}

// The viewBox wins: "0 0 64 32" gives (64, 32), its last two numbers. Otherwise width and height
// are read separately, "120px" as 120, and a missing one stays 0.
Vec2 Sprite::svgIntrinsicSize(std::string_view svg) {
    // Only the root element's attributes matter.
    size_t start = svg.find("<svg");
    if (start == std::string_view::npos) return {};
    size_t end = svg.find('>', start);
    std::string tag(svg.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    std::smatch m;
    static const std::regex viewBox(R"re(viewBox\s*=\s*["']\s*[-0-9.eE]+[\s,]+[-0-9.eE]+[\s,]+([0-9.eE]+)[\s,]+([0-9.eE]+))re");
    if (std::regex_search(tag, m, viewBox)) return {number(m[1].str()), number(m[2].str())};
    // The leading \s keeps stroke-width from matching as width.
    static const std::regex width(R"re(\swidth\s*=\s*["']\s*([0-9.]+))re");
    static const std::regex height(R"re(\sheight\s*=\s*["']\s*([0-9.]+))re");
    Vec2 size;
    if (std::regex_search(tag, m, width)) size.x = number(m[1].str());
    if (std::regex_search(tag, m, height)) size.y = number(m[1].str());
    return size;
}

// The key is the path as given, before the assets folder is joined on, so a relative and an
// absolute spelling of one file make two sprites. A failed load throws before the cache is
// written, so the next call tries again.
std::shared_ptr<Sprite> Sprite::load(std::string_view path) {
    auto& cache = spriteCache();
    if (auto it = cache.find(path); it != cache.end())
        if (auto sp = it->second.lock()) return sp;
    std::filesystem::path file(path);
    if (file.is_relative()) file = Storage::assetsDir() / file;
    auto sp = std::shared_ptr<Sprite>(new Sprite());
    sp->_name = std::string(path);
    std::string ext = file.extension().string();
    for (auto& ch : ext) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (ext == ".svg") {
        auto text = Storage::readFile(file);
        if (!text) throw std::runtime_error("cannot read artwork file " + file.string());
        sp->_vector = true;
        sp->_file = file;
        // The markup is read here only to measure it; the sprite keeps the path.
        sp->_size = svgIntrinsicSize(*text);
    } else {
        SDL_Surface* s = IMG_Load(file.string().c_str());
        if (!s) throw std::runtime_error("cannot read image file " + file.string() + ": " + IMG_GetError());
        sp->_surface = s;
        sp->_size = {static_cast<float>(s->w), static_cast<float>(s->h)};
    }
    cache[std::string(path)] = sp;
    return sp;
}

std::shared_ptr<Sprite> Sprite::fromEncoded(std::string_view bytes, std::string name) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 makes IMG_Load_RW close the stream, on failure too.
    SDL_Surface* s = rw ? IMG_Load_RW(rw, 1) : nullptr;
    if (!s) throw std::runtime_error("cannot decode image " + name + ": " + IMG_GetError());
    return fromSurface(s, std::move(name));
}

std::shared_ptr<Sprite> Sprite::fromPixels(int w, int h, std::vector<uint32_t> argb, std::string name) {
    if (w <= 0 || h <= 0 || argb.size() != static_cast<size_t>(w) * static_cast<size_t>(h))
        throw std::invalid_argument("bad pixel buffer for sprite " + name);
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) throw std::runtime_error(std::string("cannot make a surface: ") + SDL_GetError());
    // Copied row by row because the surface's pitch may be wider than w * 4 bytes.
    for (int y = 0; y < h; ++y)
        std::memcpy(static_cast<char*>(s->pixels) + y * s->pitch, argb.data() + static_cast<size_t>(y) * static_cast<size_t>(w),
                    static_cast<size_t>(w) * 4);
    return fromSurface(s, std::move(name));
}

// The surface must not be null; the destructor frees it.
std::shared_ptr<Sprite> Sprite::fromSurface(SDL_Surface* surface, std::string name) {
    auto sp = std::shared_ptr<Sprite>(new Sprite());
    sp->_name = std::move(name);
    sp->_surface = surface;
    sp->_size = {static_cast<float>(surface->w), static_cast<float>(surface->h)};
    return sp;
}

std::shared_ptr<Sprite> Sprite::fromSvgData(std::string svg, std::string name) {
    auto sp = std::shared_ptr<Sprite>(new Sprite());
    sp->_name = std::move(name);
    sp->_vector = true;
    // Measured before the markup is moved away.
    sp->_size = svgIntrinsicSize(svg);
    sp->_svg = std::move(svg);
    return sp;
}

} // namespace engine
