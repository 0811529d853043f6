#pragma once
// A picture an Image can show: a bitmap (PNG, JPEG, or pixels made in code,
// such as a rendered text) or vector artwork (SVG) that the renderer
// rasterises at the size it is drawn and caches. Sprites hold their pixels
// on the CPU side; the renderer makes textures from them when they are first
// drawn, so sprites can be made before (and outlive) any window.

#include "engine/scene/Math.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Surface;

namespace engine {

class Sprite {
public:
    ~Sprite();
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;

    // A file in the assets folder (a relative path such as "art/tile.svg" or
    // "backgrounds/forest.png") or an absolute path. Sprites are shared: the
    // same path gives the same sprite while anyone holds it. Throws
    // std::runtime_error naming the file when it is missing or unreadable.
    static std::shared_ptr<Sprite> load(std::string_view path);
    // Encoded image bytes (PNG, JPEG...), for example a downloaded file.
    static std::shared_ptr<Sprite> fromEncoded(std::string_view bytes, std::string name);
    // Straight ARGB8888 pixels, row-major.
    static std::shared_ptr<Sprite> fromPixels(int width, int height, std::vector<uint32_t> argb, std::string name);
    // Takes ownership of an SDL surface (any format).
    static std::shared_ptr<Sprite> fromSurface(SDL_Surface* surface, std::string name);
    // SVG markup held in memory.
    static std::shared_ptr<Sprite> fromSvgData(std::string svg, std::string name);

    const std::string& name() const { return _name; }
    bool isVector() const { return _vector; }
    // Bitmap: its size in pixels. Vector: the document's own size (viewBox,
    // else width/height), in artwork units; layouts treat one artwork unit
    // as one canvas unit.
    Vec2 size() const { return _size; }

    // Bitmap pixels (nullptr for vector artwork).
    SDL_Surface* surface() const { return _surface; }
    // Vector artwork: the file (empty for in-memory data) or the markup.
    const std::filesystem::path& svgFile() const { return _file; }
    const std::string& svgData() const { return _svg; }
    // Set after a rasterisation failed, so it is reported once.
    bool broken() const { return _broken; }
    void markBroken() const { _broken = true; }

    // The document size an SVG declares (viewBox, else width and height);
    // (0,0) when it declares none.
    static Vec2 svgIntrinsicSize(std::string_view svg);

private:
    Sprite() = default;
    std::string _name;
    bool _vector = false;
    Vec2 _size;
    SDL_Surface* _surface = nullptr;
    std::filesystem::path _file;
    std::string _svg;
    mutable bool _broken = false;
};

} // namespace engine
