/*
 * Turns a text of entries into a set of exact words and a list of prefixes, and tests words
 * against both. Load only reads the file whole and leaves the parsing to FromText.
 */
#include "tools/levelgen/Blocklist.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace levelgen {

Blocklist Blocklist::Load(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the word list " + file.string());
    std::ostringstream text;
    text << in.rdbuf();
    return FromText(text.str());
}

Blocklist Blocklist::FromText(std::string_view text) {
    Blocklist list;
    size_t start = 0;
    // After the last line, start becomes size + 1, which ends the loop; a final newline gives one
    // more empty line, skipped below.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string line(text.substr(start, end - start));
        start = end + 1;
        if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
        // Blocks compares bytes as they are, so entries are stored in the lower case its callers
        // pass.
        for (char& c : line)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (line.back() == '*')
            list._prefixes.push_back(line.substr(0, line.size() - 1));
        else
            list._exact.insert(line);
    }
    return list;
}

bool Blocklist::Blocks(std::string_view word) const {
    if (_exact.count(word)) return true;
    for (const auto& p : _prefixes)
        if (word.substr(0, p.size()) == p) return true;
    return false;
}

} // namespace levelgen
