#pragma once
// Shared helpers of the telemetry tests: a scratch folder and file reads.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace telemetry_test {

namespace fs = std::filesystem;

// A fresh folder, removed with everything in it at the end of the scope.
class ScratchDir {
public:
    ScratchDir()
    {
        std::string tmpl = (fs::temp_directory_path() / "tesra-telemetry-XXXXXX").string();
        if (::mkdtemp(tmpl.data()) == nullptr)
            throw std::system_error(errno, std::generic_category(), "mkdtemp");
        _path = tmpl;
    }
    ~ScratchDir()
    {
        std::error_code ec;
        fs::remove_all(_path, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const fs::path& path() const { return _path; }

private:
    fs::path _path;
};

inline std::string readAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The file's text cut at each "\n"; a last piece without "\n" is kept too.
inline std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

inline void touch(const fs::path& p, const std::string& content = "")
{
    std::ofstream(p, std::ios::binary) << content;
}

} // namespace telemetry_test
