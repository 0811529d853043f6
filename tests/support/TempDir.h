#pragma once
// A fresh folder of one test's own under the system's temporary folder,
// removed with everything in it at the end of its scope.
//
//   engine::testing::TempDir dir("storage");   // /tmp/tesra-storage-Ab12Cd
//   dir.write("Account", "{}");
//   engine::Storage::setDataDir(dir.path());
//
// Header-only and standard library (and POSIX mkdtemp) only.

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

namespace engine::testing {

class TempDir {
public:
    explicit TempDir(std::string_view what = "test") {
        std::string tmpl = (std::filesystem::temp_directory_path() / ("tesra-" + std::string(what) + "-XXXXXX")).string();
        if (::mkdtemp(tmpl.data()) == nullptr) throw std::system_error(errno, std::generic_category(), "mkdtemp " + tmpl);
        _path = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return _path; }
    std::filesystem::path operator/(const std::filesystem::path& name) const { return _path / name; }
    // Writes a file in the folder, as bytes; returns its path.
    std::filesystem::path write(const std::filesystem::path& name, std::string_view bytes) const {
        std::ofstream(_path / name, std::ios::binary) << bytes;
        return _path / name;
    }

private:
    std::filesystem::path _path;
};

} // namespace engine::testing
