#include "engine/gfx/Svg.h"

#include <cairo.h>
#include <gio/gio.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace engine::gfx {

namespace {

// librsvg spreads some of its work over a pool of worker threads, one per
// core by default, that spin while they wait; artwork this small gains
// nothing from them. The pool reads its size from RAYON_NUM_THREADS when it
// is first used, so the limit is set before main() runs (a value the user
// set is kept).
const bool kRasterThreadsLimited = [] { return ::setenv("RAYON_NUM_THREADS", "1", 0) == 0; }();

// Cairo refuses image surfaces beyond 32767 pixels a side; far less is ever
// sensible for one piece of artwork, and a wrong size should not eat memory.
constexpr int kMaxSide = 16384;

struct GObjectFree {
    void operator()(gpointer p) const { if (p) g_object_unref(p); }
};
struct SurfaceFree {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoFree {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Handle = std::unique_ptr<RsvgHandle, GObjectFree>;

[[noreturn]] void fail(const std::string& what, GError* err) {
    std::string msg = what;
    if (err) {
        msg += ": ";
        msg += err->message;
        g_error_free(err);
    }
    throw std::runtime_error(msg);
}

// The document's own size in pixels; falls back to its viewBox when it has no
// absolute width and height.
bool intrinsicSize(RsvgHandle* h, double& w, double& hgt) {
    if (rsvg_handle_get_intrinsic_size_in_pixels(h, &w, &hgt) && w > 0 && hgt > 0)
        return true;
    gboolean hasW = FALSE, hasH = FALSE, hasViewBox = FALSE;
    RsvgLength lw{}, lh{};
    RsvgRectangle vb{};
    rsvg_handle_get_intrinsic_dimensions(h, &hasW, &lw, &hasH, &lh, &hasViewBox, &vb);
    if (hasViewBox && vb.width > 0 && vb.height > 0) {
        w = vb.width;
        hgt = vb.height;
        return true;
    }
    return false;
}

Pixels render(RsvgHandle* h, const std::string& name, int width, int height) {
    if (width <= 0 || height <= 0) {
        double iw = 0, ih = 0;
        if (!intrinsicSize(h, iw, ih))
            throw std::runtime_error(name + ": the document has no size to derive " +
                                     (width <= 0 ? "a width" : "a height") + " from");
        if (width <= 0 && height <= 0) {
            width = static_cast<int>(std::lround(iw));
            height = static_cast<int>(std::lround(ih));
        } else if (width <= 0) {
            width = static_cast<int>(std::lround(height * iw / ih));
        } else {
            height = static_cast<int>(std::lround(width * ih / iw));
        }
        width = std::max(width, 1);
        height = std::max(height, 1);
    }
    if (width > kMaxSide || height > kMaxSide)
        throw std::runtime_error(name + ": requested size " + std::to_string(width) + "x" +
                                 std::to_string(height) + " is too large");

    std::unique_ptr<cairo_surface_t, SurfaceFree> surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error(name + ": " + cairo_status_to_string(cairo_surface_status(surface.get())));
    {
        std::unique_ptr<cairo_t, CairoFree> cr(cairo_create(surface.get()));
        RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
        GError* err = nullptr;
        if (!rsvg_handle_render_document(h, cr.get(), &viewport, &err))
            fail(name, err);
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS)
            throw std::runtime_error(name + ": " + cairo_status_to_string(cairo_status(cr.get())));
    }
    cairo_surface_flush(surface.get());

    // Cairo keeps premultiplied native-endian 0xAARRGGBB words; the engine
    // wants straight alpha, so divide the colour back out (rounded).
    Pixels out;
    out.width = width;
    out.height = height;
    out.argb.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    const unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        uint32_t* dst = out.argb.data() + static_cast<size_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            const uint32_t p = row[x];
            const uint32_t a = p >> 24;
            if (a == 0) {
                dst[x] = 0;
            } else if (a == 255) {
                dst[x] = p;
            } else {
                auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
                dst[x] = (a << 24) | (un((p >> 16) & 0xff) << 16) | (un((p >> 8) & 0xff) << 8) | un(p & 0xff);
            }
        }
    }
    return out;
}

} // namespace

Pixels renderSvgFile(const std::filesystem::path& file, int width, int height) {
    const std::string name = "SVG file " + file.string();
    // Through a GFile, so that the path is never taken for a URI.
    std::unique_ptr<GFile, GObjectFree> gfile(g_file_new_for_path(file.c_str()));
    GError* err = nullptr;
    Handle h(rsvg_handle_new_from_gfile_sync(gfile.get(), RSVG_HANDLE_FLAGS_NONE, nullptr, &err));
    if (!h)
        fail(name, err);
    return render(h.get(), name, width, height);
}

Pixels renderSvgData(std::string_view svg, int width, int height) {
    const std::string name = "SVG data";
    if (svg.empty())
        throw std::runtime_error(name + ": empty document");
    GError* err = nullptr;
    Handle h(rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &err));
    if (!h)
        fail(name, err);
    return render(h.get(), name, width, height);
}

} // namespace engine::gfx
