#pragma once
// The look of the regions, read from themes.json: the campaign's worlds (a
// background, a mode and a colour family for a run of named regions) and the
// daily playlist's months.

#include <filesystem>
#include <string>
#include <vector>

namespace levelgen {

struct Palette {
    double hue = 0, saturation = 0.6, lightness = 0.5;
};

struct World {
    std::string background, mode;
    Palette palette;
    std::vector<std::string> regions;
};

struct Month {
    std::string name, background, mode;
    Palette palette;
};

struct Themes {
    std::vector<World> worlds;
    std::vector<Month> daily;

    static Themes Load(const std::filesystem::path& file); // throws std::runtime_error
    static Themes Parse(const std::string& text);
};

// "rrggbb" for a colour given as hue (degrees), saturation and lightness (0..1).
std::string HslHex(double hue, double saturation, double lightness);

} // namespace levelgen
