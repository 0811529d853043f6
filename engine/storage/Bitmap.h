#pragma once
// engine::Bitmap — an RGBA pixel buffer (8 bits per channel, rows top to
// bottom, no padding), with PNG encoding and decoding through SDL2_image.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels;  // width * height * 4 bytes: R, G, B, A

    Bitmap() = default;
    // A width x height image, every pixel transparent black.
    Bitmap(int w, int h);

    bool empty() const { return width <= 0 || height <= 0; }
    std::uint8_t* pixel(int x, int y) { return pixels.data() + offset(x, y); }
    const std::uint8_t* pixel(int x, int y) const { return pixels.data() + offset(x, y); }
    // Bytes of a w×h image, and where pixel (x, y) starts (coordinates inside the image).
    static std::size_t byteCount(int w, int h) { return static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4u; }
    std::size_t offset(int x, int y) const { return byteCount(width, y) + static_cast<std::size_t>(x) * 4u; }

    // PNG bytes of the image (with alpha). Throws std::runtime_error for an
    // empty image or when the encoder fails.
    std::string encodePng() const;
    // The decoded image, or nullopt when the bytes are not an image SDL2_image
    // can read.
    static std::optional<Bitmap> decodePng(std::string_view bytes);

    friend bool operator==(const Bitmap&, const Bitmap&) = default;
};

} // namespace engine
