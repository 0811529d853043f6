#pragma once
// A mock of the game's screens (puzzle in a light and a dark region, title,
// a popup with a toast) composed from assets/art, to judge the overall look.

#include "tools/art/ArtCanvas.h"

#include <filesystem>

namespace art {

// Writes the screens side by side at half the 1080x1920 reference size.
// Returns 0 on success.
int renderMock(const ArtDir& art, const std::filesystem::path& out);

// The puzzle screen once per region background, with the theme colour and
// look the manifest gives it, in a grid of four columns.
int renderRegions(const ArtDir& art, const std::filesystem::path& out);

} // namespace art
