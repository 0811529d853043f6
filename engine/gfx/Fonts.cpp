/*
 * Resolves a font name to the first installed file in that name's ordered candidate list, building
 * each path from root, package folder and file name, and throws when the name is unknown or no
 * candidate exists.
 */
#include "engine/gfx/Fonts.h"

#include <array>
#include <stdexcept>
#include <string>
#include <system_error>

namespace engine::gfx {

namespace {

// No leading slash: joining an absolute path with operator/ would discard the root given to
// fontPathUnder().
constexpr const char* kComfortaa = "usr/share/fonts/truetype/comfortaa/";
constexpr const char* kDejaVu = "usr/share/fonts/truetype/dejavu/";

struct Candidates {
    std::string_view name;
    std::array<std::string_view, 3> files; // relative to the root, best first
};

const std::array<Candidates, 3> kFonts{{
    {"display", {"Comfortaa-Bold.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans.ttf"}},
    {"regular", {"Comfortaa-Regular.ttf", "DejaVuSans.ttf", ""}},
    {"light", {"Comfortaa-Light.ttf", "DejaVuSans.ttf", ""}},
}};

std::filesystem::path folderOf(std::string_view file) {
    return file.starts_with("Comfortaa") ? kComfortaa : kDejaVu;
}

} // namespace

std::filesystem::path fontPathUnder(std::string_view name, const std::filesystem::path& root) {
    for (const auto& c : kFonts) {
        if (c.name != name)
            continue;
        std::string tried;
        for (std::string_view f : c.files) {
            // An empty entry names no file; joined on, it would only yield the folder's own path.
            if (f.empty())
                continue;
            const auto p = root / folderOf(f) / f;
            // The error_code overload turns a failed lookup into false, so an unreadable candidate
            // is passed over instead of throwing filesystem_error.
            std::error_code ec;
            if (std::filesystem::is_regular_file(p, ec))
                return p;
            tried += (tried.empty() ? "" : ", ") + p.string();
        }
        throw std::runtime_error("no font file for \"" + std::string(name) + "\" (tried " + tried + ")");
    }
    throw std::runtime_error("unknown font name \"" + std::string(name) + "\"");
}

std::filesystem::path fontPath(std::string_view name) {
    return fontPathUnder(name, "/");
}

} // namespace engine::gfx
