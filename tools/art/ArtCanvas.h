#pragma once
// Small cairo helpers for the artwork review tools: SVG pixels onto a cairo
// canvas (optionally multiplied by a tint, as the engine does), nine-slice
// drawing and plain text.

#include "engine/gfx/Svg.h"

#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace art {

struct Rgb {
    double r = 1, g = 1, b = 1;
};
Rgb hex(uint32_t rgb);

struct SurfaceFree {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;

// Straight ARGB pixels, multiplied by tint, into a premultiplied cairo surface.
Surface toSurface(const engine::gfx::Pixels& px, Rgb tint = {});

struct Insets {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// One entry of assets/art/manifest.json.
struct ArtInfo {
    int width = 0, height = 0; // design size
    bool tint = false;
    bool hasSlice = false;
    Insets slice; // in design pixels
    // Backgrounds: the region theme colour and look they are drawn for.
    bool hasTheme = false;
    uint32_t theme = 0;
    bool dark = false;
};

class ArtDir {
public:
    explicit ArtDir(std::filesystem::path root);
    const std::filesystem::path& root() const { return root_; }
    const std::map<std::string, ArtInfo>& entries() const { return entries_; }
    const ArtInfo& info(const std::string& rel) const;

    // Rendered at w x h (0 for "from the aspect"), tinted, cached per call site.
    Surface render(const std::string& rel, int w, int h, Rgb tint = {}) const;
    // Draw centred at (cx, cy) with width w (height from the design aspect).
    void draw(cairo_t* cr, const std::string& rel, double cx, double cy, double w, Rgb tint = {},
              double alpha = 1.0) const;
    // Nine-slice: the art is rendered at its design size times scale, then
    // its corners are kept and the edges and middle stretched to fill the rect.
    void drawNineSlice(cairo_t* cr, const std::string& rel, double x, double y, double w, double h,
                       double scale, Rgb tint = {}) const;

private:
    std::filesystem::path root_;
    std::map<std::string, ArtInfo> entries_;
};

enum class Align { Left, Centre, Right };
// Text with the game's display font, baseline-centred vertically on y.
void text(cairo_t* cr, const std::string& s, double x, double y, double size, Rgb colour,
          Align align = Align::Centre, double alpha = 1.0, bool shadow = false, bool bold = true);

} // namespace art
