#pragma once
// Writes playlists in the form the game reads: a JSON array of regions, one
// level per line so that changes read well in a diff. Words are written as
// "WORD": [row, column, direction]. A gift or a daily reward table that
// equals the game's default is left out.

#include <string>
#include <vector>

#include "content/Region.h"

namespace levelgen {

std::string WritePlaylist(const std::vector<Region>& regions);
// One word a line, line-feed ends, sorted.
std::string WriteWordList(std::vector<std::string> words);

} // namespace levelgen
