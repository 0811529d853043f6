/*
 * Runs the content checks in one pass and gathers broken rules as text instead of stopping at the
 * first. A Check object loads the reference lists, then checks the two word lists, then the
 * campaign and the daily playlist. The order matters: the word lists fill the set of words that
 * boards are checked against, and the campaign fills the letter sets that daily levels must not
 * repeat. A list or file that can't be read is itself a failure, and the checks that don't depend
 * on it still run. Each stage also adds figures to a summary.
 */
#include "tools/levelgen/Validator.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <unordered_set>

#include "content/ContentError.h"
#include "content/LevelMgr.h"
#include "content/WordListMgr.h"
#include "tools/levelgen/Blocklist.h"
#include "tools/levelgen/Familiarity.h"
#include "tools/levelgen/Generator.h"
#include "tools/levelgen/LevelRules.h"
#include "tools/levelgen/Lexicon.h"

namespace levelgen {
namespace fs = std::filesystem;

namespace {

const std::set<std::string> kGiftKeys = {"gold", "random_tip", "target_tip", "multi_tip"};

// Returns false, with out unchanged, when the file can't be opened; an empty file gives true and
// an empty string. Binary mode keeps line ends as they are, so the size of the text is the size of
// the file.
bool readFile(const fs::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// Sorts the letters so that two levels with the same letters in another order compare equal: "tac"
// and "cat" both give "act". Repeated letters stay, so "noon" gives "nnoo" and differs from "no".
std::string signature(const std::string& letters) {
    std::string s = letters;
    std::sort(s.begin(), s.end());
    return s;
}

bool isHex6(const std::string& s) {
    // The cast is needed because isxdigit is undefined for a negative char. Both letter cases
    // pass.
    return s.size() == 6 && std::all_of(s.begin(), s.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

// Sums over the levels that share a letter count; the summary divides them by levels. minWords
// starts far above any real count so that the first level replaces it.
struct LetterStats {
    int levels = 0, minWords = 1 << 30, maxWords = 0, words = 0;
    double rows = 0, cols = 0, density = 0, crossings = 0;
};

// Serves for one run: run() moves the result out at its end. It keeps a reference to the options,
// which must outlive it.
class Check {
public:
    explicit Check(const ValidateOptions& o) : _o(o) {}

    ValidationResult run() {
        loadLists();
        corpus();
        playlist("Campaign", LevelMgr::CAMPAIGN_FILE);
        playlist("Daily", LevelMgr::DAILY_FILE);
        // These two texts are made before the playlists are read but are printed after their
        // tables.
        _result.summary += corpusSummary + recallSummary;
        return std::move(_result);
    }

private:
    void fail(const std::string& where, const std::string& rule, const std::string& detail) {
        _result.failures.push_back(where + ": " + rule + ": " + detail);
    }

    // The two groups are loaded in separate try blocks, so a missing blocklist doesn't keep SCOWL
    // from loading. If the second group fails, _familiarity stays empty, which turns off the
    // recall check and the familiarity check of board words; the recorded failure still makes the
    // validation fail.
    void loadLists() {
        try {
            _blocklist = Blocklist::Load(_o.blocklist);
            _noBoard = Blocklist::Load(_o.noBoard);
        } catch (const std::exception& e) {
            fail("levelgen", "file", e.what());
        }
        try {
            _scowl = ScowlWords::Load(_o.words.scowlDir, Familiarity::kAllTiers);
            _frequency = FrequencyList::LoadZxcvbn(_o.words.frequencyList);
            _familiarity.emplace(_scowl, _frequency);
        } catch (const std::exception& e) {
            fail("levelgen", "file", e.what());
        }
    }

    // Every word of SCOWL's common sizes that the blocklist leaves is in one
    // of the two word lists, so a player's everyday guess is never refused.
    void recall(const std::vector<std::string>& common, const std::vector<std::string>& bonus) {
        // Without the SCOWL tiers there is nothing to compare with, and loadLists has already
        // recorded why.
        if (!_familiarity) return;
        std::unordered_set<std::string> guessable(common.begin(), common.end());
        guessable.insert(bonus.begin(), bonus.end());
        struct Figure {
            int words = 0, found = 0;
        } upTo20, upTo35;
        std::vector<std::string> missing;
        for (const auto& [w, t] : _scowl.tier) {
            // Skips what the word lists aren't expected to hold: words of rarer tiers, words of
            // the wrong shape and blocked words.
            if (t > _o.words.commonMaxTier || !Lexicon::IsWordShape(w) || _blocklist.Blocks(w)) continue;
            const bool found = guessable.count(w) > 0;
            // A word up to kBaseTier counts in both figures, a rarer one only in upTo35. The bool
            // found adds 1 or 0.
            for (Figure* f : {&upTo20, &upTo35}) {
                if (f == &upTo20 && t > Familiarity::kBaseTier) continue;
                ++f->words;
                f->found += found;
            }
            if (!found) missing.push_back(w);
        }
        // Sorting makes the report the same from run to run, whatever order the tier table is
        // walked in.
        std::sort(missing.begin(), missing.end());
        for (size_t i = 0; i < missing.size() && i < 20; ++i)
            fail(WordListMgrCorpus, "recall", "\"" + missing[i] + "\" (SCOWL size " + std::to_string(_scowl.Tier(missing[i])) +
                                                  ") is in neither word list");
        // Keeps a badly incomplete list from flooding the report: 25 missing words give 20 named
        // failures and one more that counts the other 5.
        if (missing.size() > 20) fail(WordListMgrCorpus, "recall", std::to_string(missing.size() - 20) + " more common words are missing");
        auto figure = [](const Figure& f) {
            char line[80];
            // With no words to count, the share is shown as 0.0 instead of dividing by zero.
            std::snprintf(line, sizeof line, "%d of %d (%.1f%%)", f.found, f.words, f.words ? 100.0 * f.found / f.words : 0.0);
            return std::string(line);
        };
        recallSummary = "recall: guessable words of SCOWL sizes 10-20: " + figure(upTo20) + ", sizes 10-" +
                        std::to_string(_o.words.commonMaxTier) + ": " + figure(upTo35) + "\n";
    }

    // Reads a word list; returns its entries (without the final empty piece).
    std::vector<std::string> wordList(const char* name) {
        std::vector<std::string> words;
        std::string text;
        if (!readFile(_o.assetsDir / name, text)) {
            fail(name, "file", "cannot be read");
            return words;
        }
        // A refusal here doesn't end the check; the lines are still examined one by one below, so
        // a single run can report more than the first problem.
        try {
            WordListMgr::CheckWordList(name, text);  // what the game refuses at load
        } catch (const ContentFileError& e) {
            fail(name, "corpus-format", e.reason());
        }
        if (text.empty() || text.back() != '\n') fail(name, "corpus-format", "does not end with a line feed");
        std::istringstream in(text);
        std::string line;
        // Counts malformed lines too, so the number in a message matches the line in the file.
        int n = 0;
        std::string prev;
        while (std::getline(in, line)) {
            ++n;
            const std::string at = std::string(name) + " line " + std::to_string(n);
            if (!Lexicon::IsWordShape(line)) {
                fail(at, "corpus-format", "\"" + line + "\" is not a word of 3 to 7 letters a-z");
                // A malformed line is neither returned nor remembered in prev, so the next line is
                // compared with the last well-formed one.
                continue;
            }
            // Using <= catches duplicates as well as wrong order: "cat" after "cat" fails, as does
            // "car" after "cat".
            if (!prev.empty() && line <= prev) fail(at, "corpus-order", "\"" + line + "\" is not after \"" + prev + "\"");
            if (_blocklist.Blocks(line)) fail(at, "blocklist", "\"" + line + "\" is a blocked word");
            prev = line;
            // Misplaced and blocked words are still returned, so the later checks and counts see
            // them.
            words.push_back(line);
        }
        // Not reached for an unreadable file, whose size then reads as 0 in the summary.
        _fileSizes[name] = text.size();
        return words;
    }

    void corpus() {
        const auto common = wordList(WordListMgrCorpus);
        const auto bonus = wordList(WordListMgrBonus);
        // Has to be filled before the overlap test below, and before playlist() passes it to the
        // level checks.
        _corpus.insert(common.begin(), common.end());
        for (const auto& w : common)
            if (_noBoard.Blocks(w))
                fail(WordListMgrCorpus, "blocklist", "\"" + w + "\" is never asked for on a board, so it belongs in " +
                                                         WordListMgrBonus);
        for (const auto& w : bonus)
            if (_corpus.count(w)) fail(WordListMgrBonus, "corpus-overlap", "\"" + w + "\" is in both word lists");
        if (common.size() < 1000) fail(WordListMgrCorpus, "corpus-size", "only " + std::to_string(common.size()) + " words");
        // Recall needs both lists at once, since a word in either of them counts as guessable.
        recall(common, bonus);
        corpusSummary = std::string(WordListMgrCorpus) + ": " + std::to_string(common.size()) + " words (" +
                        std::to_string(_fileSizes[WordListMgrCorpus] / 1024) + " KiB); " + WordListMgrBonus + ": " +
                        std::to_string(bonus.size()) + " words (" +
                        std::to_string(_fileSizes[WordListMgrBonus] / 1024) + " KiB)\n";
    }

    void playlist(const std::string& key, const char* file) {
        std::string text;
        if (!readFile(_o.assetsDir / file, text)) {
            fail(file, "file", "cannot be read");
            return;
        }
        // Local to this call: the regions and levels used below are references into it, so none of
        // them may be kept after the return.
        LevelMgr mgr;
        try {
            mgr.LoadPlaylistText(key, file, text, false, std::nullopt);
        } catch (const ContentFileError& e) {
            // Text that doesn't load leaves no levels to check. If this happens to the campaign,
            // its letter sets stay empty and the daily levels are compared only with each other.
            fail(file, "json", e.reason());
            return;
        }
        const bool campaign = key == "Campaign";
        // Level ids start at 0, so the count is the last id plus one.
        const int count = mgr.LastLevel(key) + 1;
        const auto& regions = mgr.Regions(key);
        // The campaign has lower limits and may grow past them, while the daily playlist must have
        // exactly the set number of levels.
        if (campaign) {
            if (count < _o.minCampaignLevels)
                fail(file, "campaign-size", std::to_string(count) + " levels, fewer than " + std::to_string(_o.minCampaignLevels));
            if (static_cast<int>(regions.size()) < _o.minCampaignRegions)
                fail(file, "region-count", std::to_string(regions.size()) + " regions, fewer than " +
                                               std::to_string(_o.minCampaignRegions));
        } else if (count != _o.dailyLevels) {
            fail(file, "daily-size", std::to_string(count) + " levels instead of " + std::to_string(_o.dailyLevels) +
                                         " (positions 0 to " + std::to_string(_o.dailyLevels - 1) + ")");
        }

        // Regions.
        std::set<std::string> names, colors, backgrounds, giftKinds;
        int dark = 0;
        for (const auto& r : regions) {
            const std::string where = key + " region \"" + r->name + "\"";
            // insert() reports false in .second for a name already present, so the second region
            // with a name is the one that fails.
            if (r->name.empty() || !names.insert(r->name).second)
                fail(where, "region-name", "the name is empty or used by another region");
            if (campaign && (static_cast<int>(r->levels.size()) < _o.minRegionLevels ||
                             static_cast<int>(r->levels.size()) > _o.maxRegionLevels))
                fail(where, "region-size", std::to_string(r->levels.size()) + " levels, not " +
                                               std::to_string(_o.minRegionLevels) + " to " + std::to_string(_o.maxRegionLevels));
            // A malformed colour isn't entered in colors. Daily regions may share a colour;
            // campaign regions may not.
            if (!isHex6(r->colorTheme))
                fail(where, "color-theme", "\"" + r->colorTheme + "\" is not six hexadecimal digits");
            else if (campaign && !colors.insert(r->colorTheme).second)
                fail(where, "color-theme", "\"" + r->colorTheme + "\" is the colour of another region");
            if (r->mode != "dark" && r->mode != "light") fail(where, "mode", "\"" + r->mode + "\" is neither dark nor light");
            dark += r->IsDark();
            // The name is tested before it is joined to a directory, so a value that isn't a bare
            // file name never becomes a path.
            if (!LevelRules::IsBareFileName(r->background)) {
                fail(where, "background", "\"" + r->background + "\" is not a file name in backgrounds/");
            } else {
                backgrounds.insert(r->background);
                const fs::path dir = _o.assetsDir / "art" / "backgrounds";
                // Existence is tested only when the backgrounds directory is there, so assets
                // without artwork can still be validated.
                if (fs::is_directory(dir) && !fs::exists(dir / r->background))
                    fail(where, "background", "backgrounds/" + r->background + " does not exist");
            }
            // The region's gift and its daily rewards follow the same rule: a known key and an
            // amount of at least 1.
            auto gift = [&](const Gift& g, const char* what) {
                if (!LevelRules::IsGiftKey(g.key) || g.val < 1)
                    fail(where, "gift", std::string(what) + " \"" + g.key + "\" " + std::to_string(g.val) +
                                            " is not a positive amount of gold or a tip");
            };
            gift(r->gift, "the gift");
            giftKinds.insert(r->gift.key);
            for (const auto& g : r->dailyRewards) gift(g, "the daily reward");
        }
        if (campaign) {
            if (static_cast<int>(backgrounds.size()) < _o.minBackgrounds)
                fail(file, "background", std::to_string(backgrounds.size()) + " distinct backgrounds, fewer than " +
                                             std::to_string(_o.minBackgrounds));
            // With 100 regions, 1 to 99 dark ones pass; 0 and 100 fail.
            if (dark == 0 || dark == static_cast<int>(regions.size()))
                fail(file, "mode", "the campaign needs both dark and light regions");
            // Each kind of gift must be given by at least one region. Daily rewards don't count,
            // as giftKinds holds only region gifts.
            for (const auto& k : kGiftKeys)
                if (!giftKinds.count(k)) fail(file, "gift", "no region gives \"" + k + "\"");
        }

        // Levels.
        const WordChecks checks{&_corpus, &_blocklist, &_noBoard};
        int boardWords = 0, familiarWords = 0, familiarLevels = 0;
        std::map<int, LetterStats> stats;
        // Starting at 0 means the first level can't count as a drop in letters.
        int prevLetters = 0;
        for (int id = 0; id < count; ++id) {
            const Level& level = mgr.GetLevel(key, id);
            const std::string where = key + " level " + std::to_string(id) + " (region \"" + level.region->name + "\")";
            for (const auto& v : CheckLevel(level.letters, level.words, BoardLimits{}, checks))
                fail(where, v.rule, v.detail);
            if (_familiarity) {
                bool all = true;
                for (const auto& word : level.words) {
                    std::string lower = word.Text();
                    // The word is lowered before the familiarity lookup; the cast keeps tolower
                    // away from negative values, for which it is undefined.
                    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                    // An empty answer means the word is familiar; otherwise the text is the
                    // reason, and it completes the failure message.
                    const std::string why = _familiarity->Why(lower);
                    ++boardWords;
                    if (why.empty()) ++familiarWords;
                    else {
                        all = false;
                        fail(where, "familiarity", "\"" + lower + "\" is " + why);
                    }
                }
                // Adds 1 only if no word of the level was unfamiliar.
                familiarLevels += all;
            }
            if (level.version < 1) fail(where, "version", "the version is " + std::to_string(level.version));
            const int n = static_cast<int>(level.letters.size());
            const int w = static_cast<int>(level.words.size());
            // Limits for the number of words depend on the number of letters; daily levels replace
            // them with their own just below.
            WordBounds b = WordCountBounds(n);
            if (!campaign) {
                if (n != 5 && n != 6)
                    fail(where, "daily-difficulty", std::to_string(n) + " letters; daily puzzles have 5 or 6");
                // A daily level with neither 5 nor 6 letters has already failed, and is still held
                // to the limits for 6. With 7 letters and 11 words it gives two failures,
                // daily-difficulty and word-count.
                b = n == 5 ? WordBounds{5, 8} : WordBounds{6, 10};
            }
            if (w < b.min || w > b.max)
                fail(where, "word-count", std::to_string(w) + " words for " + std::to_string(n) + " letters (" +
                                              std::to_string(b.min) + " to " + std::to_string(b.max) + ")");
            // The curve starts at 3 letters, never falls and ends at 7. Lengths 3, 4, 4, 5 are a
            // valid start; in 3, 5, 4 the third level fails, and the next one is then compared
            // with 4.
            if (campaign) {
                if (id == 0 && n != 3) fail(where, "difficulty-curve", "the first level has " + std::to_string(n) + " letters, not 3");
                if (n < prevLetters)
                    fail(where, "difficulty-curve", std::to_string(n) + " letters after a level with " + std::to_string(prevLetters));
                if (id == count - 1 && n != 7) fail(where, "difficulty-curve", "the last level has " + std::to_string(n) + " letters, not 7");
                prevLetters = n;
            }
            const std::string sig = signature(level.letters);
            if (campaign) {
                // emplace() leaves an existing entry alone, so the map keeps the first level with
                // a letter set. If levels 4, 90 and 200 share one, the failures for 90 and 200
                // both name 4.
                if (!_campaignSets.emplace(sig, id).second)
                    fail(where, "letter-set-unique", "the letters of level " + std::to_string(_campaignSets[sig]) + " again");
            } else {
                // A daily level is compared with the campaign's sets as well as the earlier daily
                // ones, so it can fail on both counts. count() is asked first because operator[]
                // would insert a missing key.
                if (_campaignSets.count(sig))
                    fail(where, "letter-set-unique", "the letters of campaign level " + std::to_string(_campaignSets[sig]));
                if (!_dailySets.emplace(sig, id).second)
                    fail(where, "letter-set-unique", "the letters of daily level " + std::to_string(_dailySets[sig]) + " again");
            }
            // The entry is created by the first level with this letter count, so each row has at
            // least one level and the averages below never divide by zero.
            LetterStats& s = stats[n];
            const BoardShape shape = MeasureBoard(level.words);
            ++s.levels;
            s.words += w;
            s.minWords = std::min(s.minWords, w);
            s.maxWords = std::max(s.maxWords, w);
            s.rows += shape.rows;
            s.cols += shape.columns;
            s.density += shape.density();
            s.crossings += shape.crossings;
        }

        // Summary.
        auto& out = _result.summary;
        out += std::string(file) + ": " + std::to_string(count) + " levels in " + std::to_string(regions.size()) +
               " regions (" + std::to_string(text.size() / 1024) + " KiB)";
        if (campaign)
            out += ", " + std::to_string(backgrounds.size()) + " backgrounds, " + std::to_string(dark) + " dark regions";
        out += "\n";
        // Left out when the familiarity data couldn't be loaded, as the counters would all be 0.
        if (_familiarity) {
            char line[200];
            std::snprintf(line, sizeof line,
                          "  familiar board words: %d of %d (%.1f%%); levels whose words are all familiar: %d of %d (%.1f%%)\n",
                          familiarWords, boardWords, boardWords ? 100.0 * familiarWords / boardWords : 0.0, familiarLevels,
                          count, count ? 100.0 * familiarLevels / count : 0.0);
            out += line;
        }
        out += "  letters  levels  words/level min avg max  board rows x cols  density  crossings\n";
        // std::map walks its keys in ascending order, so the rows go from few letters to many.
        for (const auto& [n, s] : stats) {
            char line[160];
            // Levels with 5, 6 and 8 words give min 5, avg 6.3 (19 / 3) and max 8; the cast to
            // double keeps the fraction. Density is summed as a fraction and printed as a
            // percentage.
            std::snprintf(line, sizeof line, "  %7d  %6d  %15d %4.1f %3d  %8.1f x %-6.1f  %6.0f%%  %9.1f\n", n, s.levels,
                          s.minWords, double(s.words) / s.levels, s.maxWords, s.rows / s.levels, s.cols / s.levels,
                          100 * s.density / s.levels, s.crossings / s.levels);
            out += line;
        }
    }

    // These serve both as file names under assetsDir and as the place named in failures.
    static constexpr const char* WordListMgrCorpus = "corpus.txt";
    static constexpr const char* WordListMgrBonus = "corpus_bonus.txt";

    const ValidateOptions& _o;
    ValidationResult _result;
    Blocklist _blocklist, _noBoard;
    ScowlWords _scowl;
    FrequencyList _frequency;
    std::optional<Familiarity> _familiarity; // when SCOWL and the frequency list could be read
    // Holds the common list only; bonus words are not added.
    std::unordered_set<std::string> _corpus;
    // Sorted letters mapped to the id of the first level that uses them, kept across both
    // playlist() calls.
    std::map<std::string, int> _campaignSets, _dailySets;
    std::map<std::string, size_t> _fileSizes;
    std::string corpusSummary, recallSummary;
};

} // namespace

// The temporary Check lives until run() has returned, so its reference to options stays valid
// throughout.
ValidationResult Validate(const ValidateOptions& options) { return Check(options).run(); }

} // namespace levelgen
