/*
 * Creates a randomly named folder under the system's temporary path, lets a test fill it through
 * write() and deletes it with its contents on destruction.
 */
#pragma once
// A scratch folder for one test, removed afterwards.

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

class TempDir {
public:
    TempDir() {
        std::random_device rd;
        _path = std::filesystem::temp_directory_path() /
                ("tesra-levelgen-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(_path);
    }
    ~TempDir() {
        // With an error code remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ec;
        std::filesystem::remove_all(_path, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return _path; }
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(_path / name, std::ios::binary) << text;
    }

private:
    std::filesystem::path _path;
};
