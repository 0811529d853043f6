#pragma once
// Shared helpers of the telemetry tests: file reads and writes.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace telemetry_test {

namespace fs = std::filesystem;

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
