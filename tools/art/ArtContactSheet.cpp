// art_contact_sheet: renders every SVG of assets/art into one PNG for review,
// and a mock of the game's screens made from the same artwork.
//
//   art_contact_sheet sheet <art-dir> <out.png> [path-prefix, e.g. icons/]
//   art_contact_sheet mock  <art-dir> <out.png>
//   art_contact_sheet regions <art-dir> <out.png>

#include "tools/art/ArtCanvas.h"
#include "tools/art/ArtMock.h"

#include <cairo.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Sample theme colours the tintable pieces are shown with.
const uint32_t kSampleTints[] = {0xff8a5c, 0x4fa8f7, 0x3dc99a, 0x9b7bf2, 0xffb938, 0xff6fa5};

int sheet(const fs::path& dir, const fs::path& out, const std::string& only) {
    art::ArtDir art(dir);

    // Every SVG on disk must be described in the manifest, and the other way round.
    int problems = 0;
    std::vector<std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && e.path().extension() == ".svg")
            files.push_back(fs::relative(e.path(), dir).generic_string());
    std::sort(files.begin(), files.end());
    for (const auto& f : files)
        if (!art.entries().count(f)) {
            std::fprintf(stderr, "not in manifest.json: %s\n", f.c_str());
            ++problems;
        }
    for (const auto& [f, info] : art.entries())
        if (!fs::exists(dir / f)) {
            std::fprintf(stderr, "listed but missing: %s\n", f.c_str());
            ++problems;
        }

    // A filtered sheet is for a closer look: fewer, larger cells.
    const int cols = only.empty() ? 8 : 4, cell = only.empty() ? 220 : 460;
    constexpr int label = 34, pad = 16, heading = 56;
    // Lay out: a heading per folder, then its files in rows.
    struct Item { std::string file; int x, y; };
    std::vector<Item> items;
    std::vector<std::pair<std::string, int>> headings;
    int y = pad, col = 0;
    std::string folder;
    for (const auto& [f, info] : art.entries()) {
        if (!only.empty() && f.rfind(only, 0) != 0)
            continue;
        const std::string dirName = fs::path(f).parent_path().generic_string();
        if (dirName != folder || col == cols) {
            if (col != 0)
                y += cell + label + pad;
            col = 0;
            if (dirName != folder) {
                headings.push_back({dirName.empty() ? "." : dirName, y});
                y += heading;
                folder = dirName;
            }
        }
        items.push_back({f, pad + col * (cell + pad), y});
        ++col;
    }
    const int width = pad + cols * (cell + pad);
    const int height = y + cell + label + pad;

    art::Surface surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    cairo_t* cr = cairo_create(surface.get());
    cairo_set_source_rgb(cr, 0.17, 0.16, 0.24);
    cairo_paint(cr);
    for (const auto& [name, hy] : headings)
        art::text(cr, name + "/", pad, hy + heading / 2.0, 30, art::hex(0xfff3d6), art::Align::Left);

    std::size_t tintIdx = 0;
    for (const auto& it : items) {
        const art::ArtInfo& info = art.info(it.file);
        // Cell: a soft mid-tone so that white and coloured art both read.
        cairo_set_source_rgb(cr, 0.44, 0.47, 0.60);
        cairo_rectangle(cr, it.x, it.y, cell, cell);
        cairo_fill(cr);
        const double aspect = double(info.width) / info.height;
        const double inner = cell - 20;
        double w = inner, h = inner / aspect;
        if (h > inner) {
            h = inner;
            w = inner * aspect;
        }
        art::Rgb tint;
        if (info.tint)
            tint = art::hex(kSampleTints[tintIdx++ % std::size(kSampleTints)]);
        try {
            art.draw(cr, it.file, it.x + cell / 2.0, it.y + cell / 2.0, w, tint);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            ++problems;
            cairo_set_source_rgb(cr, 0.9, 0.1, 0.1);
            cairo_rectangle(cr, it.x, it.y, cell, cell);
            cairo_fill(cr);
        }
        std::string name = fs::path(it.file).stem().string();
        std::string tag = std::to_string(info.width) + "x" + std::to_string(info.height);
        if (info.tint)
            tag += " tint";
        if (info.hasSlice)
            tag += " 9s";
        art::text(cr, name, it.x + cell / 2.0, it.y + cell + 11, 15, art::hex(0xffffff));
        art::text(cr, tag, it.x + cell / 2.0, it.y + cell + 27, 12, art::hex(0xb9b4d6), art::Align::Centre, 1,
                  false, false);
    }
    cairo_destroy(cr);
    if (cairo_surface_write_to_png(surface.get(), out.c_str()) != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("%s: %zu pieces of artwork, %d problems\n", out.c_str(), items.size(), problems);
    return problems == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4 && !(argc == 5 && std::string(argv[1]) == "sheet")) {
        std::fprintf(stderr, "usage: %s sheet <art-dir> <out.png> [path-prefix]\n"
                             "       %s mock|regions <art-dir> <out.png>\n", argv[0], argv[0]);
        return 2;
    }
    try {
        const std::string mode = argv[1];
        if (mode == "sheet")
            return sheet(argv[2], argv[3], argc == 5 ? argv[4] : "");
        if (mode == "mock")
            return art::renderMock(art::ArtDir(argv[2]), argv[3]);
        if (mode == "regions")
            return art::renderRegions(art::ArtDir(argv[2]), argv[3]);
        std::fprintf(stderr, "unknown mode %s\n", argv[1]);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
