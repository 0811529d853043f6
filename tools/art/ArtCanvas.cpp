#include "tools/art/ArtCanvas.h"

#include "engine/gfx/Fonts.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <fstream>
#include <stdexcept>

namespace art {

Rgb hex(uint32_t rgb) {
    return {((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0};
}

Surface toSurface(const engine::gfx::Pixels& px, Rgb tint) {
    Surface s(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px.width, px.height));
    cairo_surface_flush(s.get());
    unsigned char* data = cairo_image_surface_get_data(s.get());
    const int stride = cairo_image_surface_get_stride(s.get());
    for (int y = 0; y < px.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride));
        for (int x = 0; x < px.width; ++x) {
            const uint32_t p = px.argb[static_cast<size_t>(y * px.width + x)];
            const double a = (p >> 24) / 255.0;
            auto ch = [&](int shift, double t) {
                return static_cast<uint32_t>(std::lround(((p >> shift) & 0xff) * t * a));
            };
            row[x] = (p & 0xff000000u) | (ch(16, tint.r) << 16) | (ch(8, tint.g) << 8) | ch(0, tint.b);
        }
    }
    cairo_surface_mark_dirty(s.get());
    return s;
}

ArtDir::ArtDir(std::filesystem::path root) : root_(std::move(root)) {
    std::ifstream in(root_ / "manifest.json");
    if (!in)
        throw std::runtime_error("cannot read " + (root_ / "manifest.json").string());
    const auto doc = nlohmann::json::parse(in);
    for (const auto& [file, v] : doc.at("files").items()) {
        ArtInfo a;
        a.width = v.at("size").at(0).get<int>();
        a.height = v.at("size").at(1).get<int>();
        a.tint = v.value("tint", false);
        if (v.contains("slice")) {
            a.hasSlice = true;
            const auto& s = v.at("slice");
            a.slice = {s.at(0).get<int>(), s.at(1).get<int>(), s.at(2).get<int>(), s.at(3).get<int>()};
        }
        if (v.contains("theme")) {
            a.hasTheme = true;
            a.theme = static_cast<uint32_t>(std::stoul(v.at("theme").get<std::string>(), nullptr, 16));
            a.dark = v.value("mode", "") == "dark";
        }
        entries_[file] = a;
    }
}

const ArtInfo& ArtDir::info(const std::string& rel) const {
    auto it = entries_.find(rel);
    if (it == entries_.end())
        throw std::runtime_error(rel + " is not in manifest.json");
    return it->second;
}

Surface ArtDir::render(const std::string& rel, int w, int h, Rgb tint) const {
    return toSurface(engine::gfx::renderSvgFile(root_ / rel, w, h), tint);
}

void ArtDir::draw(cairo_t* cr, const std::string& rel, double cx, double cy, double w, Rgb tint,
                  double alpha) const {
    const ArtInfo& a = info(rel);
    const int iw = std::max(1, static_cast<int>(std::lround(w)));
    const int ih = std::max(1, static_cast<int>(std::lround(w * a.height / a.width)));
    Surface s = render(rel, iw, ih, tint);
    cairo_set_source_surface(cr, s.get(), std::round(cx - iw / 2.0), std::round(cy - ih / 2.0));
    cairo_paint_with_alpha(cr, alpha);
}

void ArtDir::drawNineSlice(cairo_t* cr, const std::string& rel, double x, double y, double w, double h,
                           double scale, Rgb tint) const {
    const ArtInfo& a = info(rel);
    if (!a.hasSlice)
        throw std::runtime_error(rel + " has no slice insets");
    const int sw = static_cast<int>(std::lround(a.width * scale));
    const int sh = static_cast<int>(std::lround(a.height * scale));
    Surface s = render(rel, sw, sh, tint);
    // Whole pixels on both sides, so that neighbouring patches meet without
    // a half-covered seam between them.
    const double L = std::round(a.slice.left * scale), T = std::round(a.slice.top * scale);
    const double R = std::round(a.slice.right * scale), B = std::round(a.slice.bottom * scale);
    x = std::round(x);
    y = std::round(y);
    w = std::round(w);
    h = std::round(h);
    const double srcX[4] = {0, L, sw - R, double(sw)};
    const double srcY[4] = {0, T, sh - B, double(sh)};
    const double dstX[4] = {x, x + L, x + w - R, x + w};
    const double dstY[4] = {y, y + T, y + h - B, y + h};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const double sW = srcX[i + 1] - srcX[i], sH = srcY[j + 1] - srcY[j];
            const double dW = dstX[i + 1] - dstX[i], dH = dstY[j + 1] - dstY[j];
            if (sW <= 0 || sH <= 0 || dW <= 0 || dH <= 0)
                continue;
            cairo_save(cr);
            cairo_rectangle(cr, dstX[i], dstY[j], dW, dH);
            cairo_clip(cr);
            cairo_translate(cr, dstX[i], dstY[j]);
            cairo_scale(cr, dW / sW, dH / sH);
            cairo_set_source_surface(cr, s.get(), -srcX[i], -srcY[j]);
            cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
            cairo_paint(cr);
            cairo_restore(cr);
        }
    }
}

void text(cairo_t* cr, const std::string& s, double x, double y, double size, Rgb c, Align align,
          double alpha, bool shadow, bool bold) {
    cairo_save(cr);
    cairo_select_font_face(cr, "Comfortaa", CAIRO_FONT_SLANT_NORMAL,
                           bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, size);
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    double px = x - e.x_bearing;
    if (align == Align::Centre)
        px = x - e.x_bearing - e.width / 2;
    else if (align == Align::Right)
        px = x - e.x_bearing - e.width;
    const double py = y - e.y_bearing - e.height / 2;
    if (shadow) {
        cairo_set_source_rgba(cr, 0.12, 0.08, 0.25, 0.35 * alpha);
        cairo_move_to(cr, px, py + size * 0.06);
        cairo_show_text(cr, s.c_str());
    }
    cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha);
    cairo_move_to(cr, px, py);
    cairo_show_text(cr, s.c_str());
    cairo_restore(cr);
}

} // namespace art
