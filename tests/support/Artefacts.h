#pragma once
// Where tests put what they leave for people to look at (screenshots,
// recordings): a folder of the build, never the source tree or the folder the
// test happens to run in. Header-only, so any test binary can use it.

#include <filesystem>
#include <string_view>

namespace engine::testing {

// <build folder>/test-artefacts/<what>, created when missing.
inline std::filesystem::path artefactDir(std::string_view what) {
    std::filesystem::path dir = std::filesystem::path(TESRA_ARTEFACTS_DIR) / what;
    std::filesystem::create_directories(dir);
    return dir;
}

} // namespace engine::testing
