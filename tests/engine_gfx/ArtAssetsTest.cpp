// The packaged artwork: every SVG renders, is described in manifest.json and
// README.md, and keeps the promises the engine relies on (tintable art is
// pure grey so that multiplying by a theme colour gives that colour; the
// design size has the aspect the file draws at; nine-slice insets fit).

#include "engine/gfx/Svg.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using engine::gfx::renderSvgFile;

namespace {

const fs::path kArt = fs::path(TESRA_ASSETS) / "art";

nlohmann::json manifest() {
    std::ifstream in(kArt / "manifest.json");
    EXPECT_TRUE(in) << "cannot read " << kArt / "manifest.json";
    return nlohmann::json::parse(in);
}

std::string readme() {
    std::ifstream in(kArt / "README.md");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

TEST(ArtAssets, ManifestReadmeAndFilesAgree) {
    const auto doc = manifest();
    const auto& files = doc.at("files");
    std::set<std::string> listed;
    for (const auto& [name, entry] : files.items())
        listed.insert(name);
    std::set<std::string> onDisk;
    for (const auto& e : fs::recursive_directory_iterator(kArt))
        if (e.is_regular_file() && e.path().extension() == ".svg")
            onDisk.insert(fs::relative(e.path(), kArt).generic_string());
    EXPECT_EQ(listed, onDisk);

    const std::string text = readme();
    for (const auto& name : listed)
        EXPECT_NE(text.find("`" + name + "`"), std::string::npos) << name << " is not described in README.md";
}

TEST(ArtAssets, EveryPieceRendersAtItsDesignAspect) {
    const auto doc = manifest();
    for (const auto& [name, entry] : doc.at("files").items()) {
        SCOPED_TRACE(name);
        const int w = entry.at("size").at(0).get<int>();
        const int h = entry.at("size").at(1).get<int>();
        // Small renders keep this quick; the aspect still shows.
        const double k = 120.0 / std::max(w, h);
        const int rw = std::max(1, int(std::lround(w * k)));
        const auto px = renderSvgFile(kArt / name, rw, 0);
        EXPECT_NEAR(px.height, h * k, 1.0) << "design size " << w << "x" << h << " disagrees with the file";

        const bool visible = std::any_of(px.argb.begin(), px.argb.end(), [](uint32_t p) { return (p >> 24) > 0; });
        EXPECT_TRUE(visible) << "renders fully transparent";

        if (entry.value("tint", false)) {
            // Multiplying by a theme colour must give shades of that colour.
            int coloured = 0;
            for (uint32_t p : px.argb) {
                const uint32_t r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
                if ((p >> 24) > 0 && (r != g || g != b))
                    ++coloured;
            }
            EXPECT_EQ(coloured, 0) << "tintable art must be greyscale";
        }
        if (entry.contains("slice")) {
            const auto& s = entry.at("slice");
            EXPECT_LT(s.at(0).get<int>() + s.at(2).get<int>(), w);
            EXPECT_LT(s.at(1).get<int>() + s.at(3).get<int>(), h);
        }
    }
}
