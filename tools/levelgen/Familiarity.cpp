/*
 * Decides whether a word is familiar from two lookups: the smallest SCOWL size that lists it and
 * its best rank in the frequency lists. The loaders fill one map each, and both lookups answer 0
 * for an unknown word. BaseOf takes endings off and looks the stems up in the SCOWL map; Familiar
 * combines the three, and Why puts the same facts into words. Familiarity keeps references, so
 * both sources must outlive it.
 */
#include "tools/levelgen/Familiarity.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace levelgen {
namespace fs = std::filesystem;

namespace {

// Must stay ascending: Load stops at the first size above maxTier, and the first size stored for a
// word is the one that stays.
constexpr int kTiers[] = {10, 20, 35, 40, 50, 55, 60, 70, 80, 95};

bool lowerAlpha(std::string_view w) {
    return w.size() >= 2 && std::all_of(w.begin(), w.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

bool endsWith(std::string_view w, std::string_view end) {
    // The strict comparison leaves at least one letter before the ending, which BaseOf relies on
    // when it calls stem.back().
    return w.size() > end.size() && w.substr(w.size() - end.size()) == end;
}

} // namespace

ScowlWords ScowlWords::Load(const fs::path& dir, int maxTier) {
    if (!fs::is_directory(dir))
        throw std::runtime_error("no SCOWL word lists in " + dir.string() + " (Debian package scowl)");
    ScowlWords out;
    for (int t : kTiers) {
        if (t > maxTier) break;
        for (const char* family : {"english-words.", "american-words."}) {
            std::ifstream in(dir / (family + std::to_string(t)), std::ios::binary);
            std::string w;
            while (std::getline(in, w)) {
                if (!w.empty() && w.back() == '\r') w.pop_back();
                ++out.entries;
                // emplace does not overwrite, so a word listed again at a larger size keeps its
                // smaller one.
                if (lowerAlpha(w)) out.tier.emplace(w, t);
            }
        }
    }
    return out;
}

int ScowlWords::Tier(std::string_view word) const {
    const auto it = tier.find(std::string(word));
    return it == tier.end() ? 0 : it->second;
}

FrequencyList FrequencyList::LoadZxcvbn(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read the word-frequency list " + file.string() + " (Debian package python3-zxcvbn)");
    std::ostringstream text;
    text << in.rdbuf();
    return FromText(text.str());
}

FrequencyList FrequencyList::FromText(std::string_view text) {
    FrequencyList list;
    // Each list is a quoted string of comma-separated words after "name": .
    const std::string_view marker = "\": \"";
    int lists = 0;
    for (size_t at = text.find(marker); at != std::string_view::npos; at = text.find(marker, at)) {
        const size_t begin = at + marker.size();
        const size_t end = text.find('"', begin);
        if (end == std::string_view::npos) break;
        ++lists;
        int rank = 0;
        for (size_t p = begin; p < end;) {
            size_t comma = text.find(',', p);
            // The last word of a list has no comma before the closing quote; the next comma found
            // lies in a later list, so the word ends at the quote.
            if (comma == std::string_view::npos || comma > end) comma = end;
            // Counted before the filter, so skipped words still take a rank: in "the,i,you" the
            // word "you" has rank 3.
            ++rank;
            const std::string word(text.substr(p, comma - p));
            if (lowerAlpha(word)) {
                auto [it, fresh] = list._rank.emplace(word, rank);
                if (!fresh) it->second = std::min(it->second, rank);
            }
            p = comma + 1;
        }
        at = end + 1;
    }
    if (lists == 0) throw std::runtime_error("the word-frequency list holds no list of words");
    return list;
}

int FrequencyList::Rank(std::string_view word) const {
    const auto it = _rank.find(std::string(word));
    return it == _rank.end() ? 0 : it->second;
}

// Needs the SCOWL lists of all sizes: a base word that was not loaded is not found, and its
// inflected form then passes for a base form.
std::string Familiarity::BaseOf(std::string_view w) const {
    std::string found;
    // The first hit is kept and later calls do nothing, so the order of the calls below is the
    // order of preference.
    auto is = [&](std::string base) {
        if (found.empty() && base.size() >= 2 && base != w && _scowl.Tier(base)) found = std::move(base);
    };
    const std::string s(w);
    auto cut = [&](size_t n) { return s.substr(0, s.size() - n); };
    // The stem as it is, with its silent e back (nic-er, mak-ing, bak-ed)
    // and with a doubled last consonant undone (hott-er, runn-ing, stopp-ed).
    auto stems = [&](const std::string& stem) {
        // For "running" the stem "runn" is tried, then "runne", then "run".
        is(stem);
        is(stem + "e");
        if (stem.size() >= 2 && stem.back() == stem[stem.size() - 2]) is(stem.substr(0, stem.size() - 1));
    };
    const auto yFromI = [](const std::string& stem) { return stem.substr(0, stem.size() - 1) + "y"; };
    // comparative and superlative: kinder, nicer, hotter, happier; kindest ...
    for (std::string_view end : {"est", "er"}) {
        if (!endsWith(w, end)) continue;
        const std::string stem = cut(end.size());
        stems(stem);
        if (stem.back() == 'i') {
            is(yFromI(stem));                                      // happi-er
            is(stem.substr(0, stem.size() - 1) + "ey");            // dopi-est
        }
    }
    // -ing: walking, making, running, dying
    if (endsWith(w, "ing")) {
        const std::string stem = cut(3);
        stems(stem);
        if (stem.back() == 'y') is(stem.substr(0, stem.size() - 1) + "ie");
    }
    // -ed: walked, baked, stopped, tried
    if (endsWith(w, "ed")) {
        const std::string stem = cut(2);
        stems(stem);
        if (stem.back() == 'i') is(yFromI(stem));
    }
    // plural (and a verb's -s): cats, boxes, flies
    if (endsWith(w, "s") && !endsWith(w, "ss")) {
        is(cut(1));
        if (endsWith(w, "es")) is(cut(2));
        if (endsWith(w, "ies")) is(cut(3) + "y");
    }
    return found;
}

bool Familiarity::Familiar(std::string_view w) const {
    const int rank = _frequency.Rank(w);
    // A good rank is enough even for an inflected form; without one, only a base form of a small
    // SCOWL size passes.
    if (rank > 0 && rank <= kMaxRank) return true;
    const int tier = _scowl.Tier(w);
    return tier > 0 && tier <= kBaseTier && BaseOf(w).empty();
}

std::string Familiarity::Why(std::string_view w) const {
    if (Familiar(w)) return "";
    const std::string base = BaseOf(w);
    const int rank = _frequency.Rank(w);
    const std::string frequency = rank ? "of frequency rank " + std::to_string(rank) : "in no frequency list";
    if (!base.empty()) return "an inflected form of \"" + base + "\" " + frequency;
    const int tier = _scowl.Tier(w);
    if (tier == 0) return "not a SCOWL word";
    // Only base forms above kBaseTier get here, as Familiar has accepted the smaller ones.
    return "a SCOWL size " + std::to_string(tier) + " word " + frequency;
}

} // namespace levelgen
