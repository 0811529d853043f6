/*
 * Moves pixel buffers to and from PNG through SDL surfaces. encodePng lends its pixels to a
 * surface and has SDL2_image write into a string through StringSink, whose callbacks share that
 * string and a position kept in the SDL_RWops. decodePng loads from the caller's bytes, converts
 * to RGBA and copies the rows into a new Bitmap. Encoding failures throw, while decoding failures
 * give nullopt.
 */
#include "engine/storage/Bitmap.h"

#include <cstring>
#include <stdexcept>

#include <SDL.h>
#include <SDL_image.h>

namespace engine {

// Negative sizes become 0, so Bitmap(-3, 5) has width 0, height 5 and no bytes. byteCount sees the
// clamped members because they are declared before pixels.
Bitmap::Bitmap(int w, int h)
    : width(w < 0 ? 0 : w), height(h < 0 ? 0 : h), pixels(byteCount(width, height), 0) {}

namespace {

// An SDL_RWops that appends everything written to a string.
struct StringSink {
    static Sint64 size(SDL_RWops* rw) { return static_cast<Sint64>(out(rw).size()); }
    // The position is an integer stored in the data2 pointer itself; a refused seek leaves it
    // unchanged.
    static Sint64 seek(SDL_RWops* rw, Sint64 offset, int whence) {
        auto& pos = rw->hidden.unknown.data2;
        Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? reinterpret_cast<Sint64>(pos)
                                                                         : static_cast<Sint64>(out(rw).size());
        Sint64 p = base + offset;
        if (p < 0) return SDL_SetError("seek before start");
        pos = reinterpret_cast<void*>(p);
        return p;
    }
    static size_t read(SDL_RWops*, void*, size_t, size_t) { return 0; }
    static size_t write(SDL_RWops* rw, const void* ptr, size_t size, size_t num) {
        std::string& s = out(rw);
        auto& pos = rw->hidden.unknown.data2;
        const auto p = static_cast<size_t>(reinterpret_cast<Sint64>(pos));
        const size_t n = size * num;
        // Grows only past the end: with 8 bytes stored, 4 bytes written at position 4 overwrite
        // the tail, while at position 10 they make the size 14 and zero-fill the gap.
        if (s.size() < p + n) s.resize(p + n);
        std::memcpy(s.data() + p, ptr, n);
        pos = reinterpret_cast<void*>(static_cast<Sint64>(p + n));
        return num;
    }
    static int close(SDL_RWops* rw) {
        SDL_FreeRW(rw);
        return 0;
    }
    static std::string& out(SDL_RWops* rw) { return *static_cast<std::string*>(rw->hidden.unknown.data1); }
};

} // namespace

std::string Bitmap::encodePng() const {
    if (empty() || pixels.size() != byteCount(width, height))
        throw std::runtime_error("cannot encode an empty or malformed image as PNG");
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(pixels.data()), width,
                                                              height, 32, width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) throw std::runtime_error(std::string("SDL_CreateRGBSurfaceWithFormatFrom: ") + SDL_GetError());
    std::string png;
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) {
        SDL_FreeSurface(surface);
        throw std::runtime_error("SDL_AllocRW failed");
    }
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->size = &StringSink::size;
    rw->seek = &StringSink::seek;
    rw->read = &StringSink::read;
    rw->write = &StringSink::write;
    rw->close = &StringSink::close;
    rw->hidden.unknown.data1 = &png;
    rw->hidden.unknown.data2 = nullptr;
    // The 1 makes the call close rw, which frees it through StringSink::close; only the surface is
    // left to free here.
    const int rc = IMG_SavePNG_RW(surface, rw, 1);
    SDL_FreeSurface(surface);
    if (rc != 0) throw std::runtime_error(std::string("IMG_SavePNG_RW: ") + IMG_GetError());
    return png;
}

std::optional<Bitmap> Bitmap::decodePng(std::string_view bytes) {
    if (bytes.empty()) return std::nullopt;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return std::nullopt;
    SDL_Surface* loaded = IMG_Load_RW(rw, 1);
    if (!loaded) return std::nullopt;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) return std::nullopt;
    Bitmap img(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    // Copied row by row because the surface's pitch may exceed w * 4, while Bitmap rows have no
    // padding.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(img.pixel(0, y), static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * static_cast<std::size_t>(rgba->pitch),
                    static_cast<std::size_t>(rgba->w) * 4u);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return img;
}

} // namespace engine
