/*
 * Reads region looks from JSON text and turns HSL colours into hex strings. Load reads the whole
 * file and hands its text to Parse, which requires each key it asks for and refuses empty lists.
 * HslHex stands apart and keeps no state.
 */
#include "tools/levelgen/Themes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace levelgen {

namespace {

Palette palette(const nlohmann::json& j) {
    return {j.at("hue").get<double>(), j.at("saturation").get<double>(), j.at("lightness").get<double>()};
}

} // namespace

Themes Themes::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    try {
        return Parse(text.str());
    } catch (const nlohmann::json::exception& e) {
        // A JSON error doesn't say which file it came from, so the path is put in front. Parse's
        // own runtime_error for empty lists isn't a JSON exception and passes through unchanged.
        throw std::runtime_error(file.string() + ": " + e.what());
    }
}

Themes Themes::Parse(const std::string& text) {
    const auto j = nlohmann::json::parse(text);
    Themes t;
    for (const auto& w : j.at("worlds"))
        t.worlds.push_back({w.at("background").get<std::string>(), w.at("mode").get<std::string>(), palette(w),
                            w.at("regions").get<std::vector<std::string>>()});
    for (const auto& m : j.at("daily"))
        t.daily.push_back({m.at("name").get<std::string>(), m.at("background").get<std::string>(),
                           m.at("mode").get<std::string>(), palette(m)});
    if (t.worlds.empty() || t.daily.empty()) throw std::runtime_error("themes need worlds and daily months");
    return t;
}

std::string HslHex(double h, double s, double l) {
    // Brings a finite hue of either sign into [0, 360): -30 becomes 330.
    h = std::fmod(std::fmod(h, 360.0) + 360.0, 360.0);
    s = std::clamp(s, 0.0, 1.0);
    l = std::clamp(l, 0.0, 1.0);
    // For hue 210, saturation 0.5 and lightness 0.4, c is 0.4, x is 0.2 and m is 0.2. Sector 3
    // gives (0, 0.2, 0.4), and adding m gives (0.2, 0.4, 0.6), or "336699".
    const double c = (1 - std::fabs(2 * l - 1)) * s;
    const double x = c * (1 - std::fabs(std::fmod(h / 60.0, 2.0) - 1));
    const double m = l - c / 2;
    double r = 0, g = 0, b = 0;
    switch (static_cast<int>(h / 60.0)) {
    case 0: r = c, g = x; break;
    case 1: r = x, g = c; break;
    case 2: g = c, b = x; break;
    case 3: g = x, b = c; break;
    case 4: r = x, b = c; break;
    default: r = c, b = x; break;
    }
    char buf[8];
    auto byte = [&](double v) { return static_cast<int>(std::lround(std::clamp(v + m, 0.0, 1.0) * 255)); };
    std::snprintf(buf, sizeof buf, "%02x%02x%02x", byte(r), byte(g), byte(b));
    return buf;
}

} // namespace levelgen
