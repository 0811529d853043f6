#pragma once
// A list of words to keep out: one entry a line, "#" starts a comment, an
// entry ending in "*" blocks every word that starts with it.

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace levelgen {

class Blocklist {
public:
    static Blocklist Load(const std::filesystem::path& file); // throws std::runtime_error
    static Blocklist FromText(std::string_view text);

    bool Blocks(std::string_view lowerCaseWord) const;
    size_t size() const { return _exact.size() + _prefixes.size(); }

private:
    std::set<std::string, std::less<>> _exact;
    std::vector<std::string> _prefixes;
};

} // namespace levelgen
