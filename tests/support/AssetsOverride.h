#pragma once
// An assets folder that is the packaged one (TESRA_ASSETS) but for one file
// of the test's own, in force (engine::Storage::setAssetsDir) while it
// exists. Every other entry is a link to the packaged one.
//
//   engine::testing::AssetsOverride assets("tutorials.json", "[]");  // no tutorial steps
//
// Header-only; the test binary defines TESRA_ASSETS (tesra_test does).

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/storage/Storage.h"
#include "tests/support/TempDir.h"

namespace engine::testing {

class AssetsOverride {
public:
    AssetsOverride(const std::string& fileName, const std::string& text) : _dir("assets") {
        namespace fs = std::filesystem;
        for (const auto& e : fs::directory_iterator(fs::path(TESRA_ASSETS)))
            if (e.path().filename() != fileName) fs::create_symlink(e.path(), _dir.path() / e.path().filename());
        std::ofstream(_dir.path() / fileName) << text;
        engine::Storage::setAssetsDir(_dir.path());
    }
    ~AssetsOverride() { engine::Storage::setAssetsDir({}); }
    AssetsOverride(const AssetsOverride&) = delete;
    AssetsOverride& operator=(const AssetsOverride&) = delete;

private:
    TempDir _dir;
};

} // namespace engine::testing
