#pragma once
// The game's TTF files, from Debian's font packages.
//
//   "display"  Comfortaa Bold     (fonts-comfortaa), else DejaVu Sans Bold
//   "regular"  Comfortaa Regular  (fonts-comfortaa), else DejaVu Sans
//   "light"    Comfortaa Light    (fonts-comfortaa), else DejaVu Sans
// with DejaVu Sans (fonts-dejavu-core) as the last resort for every name.

#include <filesystem>
#include <string_view>

namespace engine::gfx {

// Throws std::runtime_error for an unknown name or when none of the
// candidates is installed.
std::filesystem::path fontPath(std::string_view name);

// The same lookup below another root folder instead of "/" (tests, bundles
// that carry their own /usr/share/fonts tree).
std::filesystem::path fontPathUnder(std::string_view name, const std::filesystem::path& root);

} // namespace engine::gfx
