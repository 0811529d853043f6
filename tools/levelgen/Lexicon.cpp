#include "tools/levelgen/Lexicon.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <stdexcept>

namespace levelgen {
namespace fs = std::filesystem;

namespace {

std::vector<std::string> readLines(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the word list " + file.string());
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

std::set<std::string> readSet(const fs::path& file) {
    auto lines = readLines(file);
    return {lines.begin(), lines.end()};
}

} // namespace

uint64_t Lexicon::SignatureCode(std::string_view word) {
    uint64_t code = 0;
    for (const char c : Signature(word)) code = code << 5 | static_cast<uint64_t>(c - 'a' + 1);
    return code;
}

bool Lexicon::IsWordShape(std::string_view w) {
    if (w.size() < 3 || w.size() > 7) return false;
    return std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

std::string Lexicon::Signature(std::string_view word) {
    std::string s(word);
    std::sort(s.begin(), s.end());
    return s;
}

Lexicon Lexicon::FromScowl(const LexiconOptions& o, const Blocklist& blocklist,
                           const Blocklist& noBoard, LexiconStats* stats) {
    LexiconStats st;
    // Only SCOWL's word lists are read. Its abbreviation, contraction, roman
    // numeral and jargon lists exclude nothing: every lower-case word they
    // share with the word lists is an ordinary word (the jargon list alone
    // holds bit, box, can, down, won and hundreds more).
    const ScowlWords scowl = ScowlWords::Load(o.scowlDir, Familiarity::kAllTiers);
    const FrequencyList frequency = FrequencyList::LoadZxcvbn(o.frequencyList);
    const Familiarity familiarity(scowl, frequency);
    st.scowlEntries = scowl.entries;
    const std::set<std::string> dict = readSet(o.dictionary);
    const std::set<std::string> large = readSet(o.largeDictionary);

    std::vector<LexiconWord> common;
    std::vector<std::string> bonus;
    for (const auto& [w, t] : scowl.tier) {
        if (t > o.bonusMaxTier || !IsWordShape(w)) continue;
        ++st.shapeOk;
        if (blocklist.Blocks(w)) {
            ++st.blocked;
            continue;
        }
        // Every word of the common sizes is guessable; a board asks only for
        // the familiar ones that the standard dictionary lists.
        if (t <= o.commonMaxTier) {
            if (!dict.count(w)) ++st.notInDictionary;
            else if (noBoard.Blocks(w)) ++st.noBoard;
            else if (!familiarity.Familiar(w)) ++st.unfamiliar;
            else {
                common.push_back({w, t});
                continue;
            }
            bonus.push_back(w);
        } else if (large.count(w)) {
            bonus.push_back(w);
        } else {
            ++st.notInDictionary;
        }
    }
    if (stats) *stats = st;
    return FromLists(std::move(common), std::move(bonus));
}

Lexicon Lexicon::FromLists(std::vector<LexiconWord> common, std::vector<std::string> bonus) {
    Lexicon lex;
    std::sort(common.begin(), common.end(),
              [](const LexiconWord& a, const LexiconWord& b) { return a.text < b.text; });
    common.erase(std::unique(common.begin(), common.end(),
                             [](const LexiconWord& a, const LexiconWord& b) { return a.text == b.text; }),
                 common.end());
    std::sort(bonus.begin(), bonus.end());
    bonus.erase(std::unique(bonus.begin(), bonus.end()), bonus.end());
    // A word is in one file only: the common one wins.
    std::set<std::string> inCommon;
    for (const auto& w : common) inCommon.insert(w.text);
    std::erase_if(bonus, [&](const std::string& w) { return inCommon.count(w) > 0; });
    lex._common = std::move(common);
    lex._bonus = std::move(bonus);
    lex._index();
    return lex;
}

void Lexicon::_index() {
    _bySignature.clear();
    for (size_t i = 0; i < _common.size(); ++i)
        _bySignature[SignatureCode(_common[i].text)].push_back(static_cast<int>(i));
}

std::vector<int> Lexicon::SubWords(std::string_view letters) const {
    const std::string sig = Signature(letters);
    const size_t n = sig.size();
    // Every sub-multiset of 3 or more letters, each looked up once: the
    // letters are sorted, so equal sub-multisets have equal codes.
    std::vector<uint64_t> subs;
    subs.reserve(size_t{1} << n);
    for (uint32_t mask = 1; mask < (1u << n); ++mask) {
        if (__builtin_popcount(mask) < 3) continue;
        uint64_t code = 0;
        for (size_t i = 0; i < n; ++i)
            if (mask & (1u << i)) code = code << 5 | static_cast<uint64_t>(sig[i] - 'a' + 1);
        subs.push_back(code);
    }
    std::sort(subs.begin(), subs.end());
    subs.erase(std::unique(subs.begin(), subs.end()), subs.end());
    std::vector<int> out;
    for (const uint64_t code : subs)
        if (const auto it = _bySignature.find(code); it != _bySignature.end())
            out.insert(out.end(), it->second.begin(), it->second.end());
    std::sort(out.begin(), out.end(), [&](int a, int b) {
        const auto& x = _common[static_cast<size_t>(a)].text;
        const auto& y = _common[static_cast<size_t>(b)].text;
        return x.size() != y.size() ? x.size() > y.size() : x < y;
    });
    return out;
}

} // namespace levelgen
