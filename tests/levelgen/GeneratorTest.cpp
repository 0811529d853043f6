// Making playlists: determinism, the curve, unique letter sets, and that the
// game reads back exactly what was written.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <unordered_set>

#include "content/LevelMgr.h"
#include "tools/levelgen/Generator.h"
#include "tools/levelgen/LevelRules.h"
#include "tools/levelgen/PlaylistWriter.h"

namespace {

using namespace levelgen;

// The committed board words stand in for SCOWL, so the test needs no system lists.
const Lexicon& lexicon() {
    // A function-local static is built on the first call and kept, so the tests share one lexicon
    // and the corpus is read once. The lambda lets the finished object be const.
    static const Lexicon lex = [] {
        std::ifstream in(std::string(TESRA_ASSETS) + "/corpus.txt");
        std::vector<LexiconWord> words;
        std::string w;
        while (std::getline(in, w)) words.push_back({w, 20});
        // The second list is empty: this lexicon has no bonus words.
        return Lexicon::FromLists(std::move(words), {});
    }();
    return lex;
}

const Themes& themes() {
    static const Themes t = Themes::Load(std::string(LEVELGEN_DATA_DIR) + "/themes.json");
    return t;
}

// Options small enough for a quick run. Everything but the seed is fixed here, so two calls with
// equal seeds give equal options, and a test that varies something else does so on its own copy.
GeneratorOptions small(uint64_t seed) {
    GeneratorOptions o;
    o.seed = seed;
    o.attempts = 12;
    o.campaignRegions = 2; // 10 + 10 levels: 3 and 4 letters
    o.dailyLevels = 6;
    return o;
}

TEST(Generator, SmallPlaylistsFollowTheRules) {
    const Playlists p = Generate(lexicon(), themes(), small(5));
    // ASSERT rather than EXPECT, because the next lines index both regions.
    ASSERT_EQ(p.campaign.size(), 2u);
    EXPECT_EQ(p.campaign[0].levels.size(), 10u);
    EXPECT_EQ(p.campaign[0].name, "Sunny Meadow");
    EXPECT_EQ(p.campaign[0].gift, (Gift{"gold", 30}));
    EXPECT_EQ(p.campaign[1].gift.key, "random_tip");
    EXPECT_NE(p.campaign[0].colorTheme, p.campaign[1].colorTheme);
    ASSERT_EQ(p.daily.size(), 1u); // six days fit in January
    EXPECT_EQ(p.daily[0].name, "January");

    // CheckLevel looks board words up in a set, so the common words are copied into one. The two
    // null pointers beside it leave the blocklists out.
    std::unordered_set<std::string> corpus;
    for (const auto& w : lexicon().Common()) corpus.insert(w.text);
    // Declared outside the loops, so a letter set used in the campaign may not come back in the
    // daily list either.
    std::set<std::string> sets;
    // Counts campaign levels across region borders; the daily levels do not advance it.
    int id = 0;
    for (const auto* list : {&p.campaign, &p.daily})
        for (const Region& r : *list)
            for (const Level& l : r.levels) {
                SCOPED_TRACE(l.letters);
                // The loop runs over pointers to the two lists, so comparing addresses tells which
                // one this level belongs to.
                const bool daily = list == &p.daily;
                for (const auto& v : CheckLevel(l.letters, l.words, {}, {&corpus, nullptr, nullptr}))
                    ADD_FAILURE() << v.rule << ": " << v.detail;
                // Sorting the letters makes wheels that differ only in order compare equal: "TCA"
                // and "CAT" both become "ACT".
                std::string sig = l.letters;
                std::sort(sig.begin(), sig.end());
                EXPECT_TRUE(sets.insert(sig).second) << "letter set used twice";
                const int n = static_cast<int>(l.letters.size());
                const auto b = WordCountBounds(n);
                if (daily) {
                    EXPECT_TRUE(n == 5 || n == 6);
                } else {
                    // Levels 0 to 5 have three letters and the later ones four, so the step comes
                    // inside the first region of ten, not at its end.
                    EXPECT_EQ(n, id++ < 6 ? 3 : 4);
                    // Both bounds are inclusive, and they are asked of campaign levels only.
                    EXPECT_TRUE(int(l.words.size()) >= b.min && int(l.words.size()) <= b.max);
                }
            }
}

TEST(Generator, TheSeedDecidesTheOutput) {
    // Joins both playlists as written text, so one string comparison covers every field the writer
    // puts out.
    auto both = [](const GeneratorOptions& o) {
        const Playlists p = Generate(lexicon(), themes(), o);
        return WritePlaylist(p.campaign) + WritePlaylist(p.daily);
    };
    // With threads, boards for the coming levels are built ahead on a guess
    // of the letter sets they take. With a single layout attempt some boards
    // fall short and are turned down, so some guesses go wrong.
    for (const int attempts : {12, 1}) {
        SCOPED_TRACE(attempts);
        auto one = small(9);
        one.attempts = attempts;
        // The run without a jobs setting is the reference; the threaded runs must match it byte
        // for byte.
        const std::string a = both(one);
        for (const int jobs : {2, 3}) {
            auto withThreads = one;
            withThreads.jobs = jobs;
            EXPECT_EQ(both(withThreads), a) << jobs << " jobs";
        }
    }
    // Guards against a generator that ignores its seed, which would pass all the comparisons
    // above.
    EXPECT_NE(both(small(10)), both(small(9)));
}

TEST(Generator, TheGameReadsBackWhatWasWritten) {
    const Playlists p = Generate(lexicon(), themes(), small(3));
    const auto regions = LevelMgr::ParsePlaylistFile(WritePlaylist(p.campaign), "Campaign.playlist.json");
    // The loops below index p.campaign by the counts of what was read, so a size mismatch has to
    // stop the test here.
    ASSERT_EQ(regions.size(), p.campaign.size());
    for (size_t r = 0; r < regions.size(); ++r) {
        EXPECT_EQ(regions[r]->name, p.campaign[r].name);
        EXPECT_EQ(regions[r]->background, p.campaign[r].background);
        EXPECT_EQ(regions[r]->colorTheme, p.campaign[r].colorTheme);
        EXPECT_EQ(regions[r]->mode, p.campaign[r].mode);
        EXPECT_EQ(regions[r]->gift, p.campaign[r].gift);
        EXPECT_EQ(regions[r]->dailyRewards, DefaultDailyRewards());
        ASSERT_EQ(regions[r]->levels.size(), p.campaign[r].levels.size());
        for (size_t i = 0; i < regions[r]->levels.size(); ++i) {
            EXPECT_EQ(regions[r]->levels[i].letters, p.campaign[r].levels[i].letters);
            EXPECT_EQ(regions[r]->levels[i].words, p.campaign[r].levels[i].words);
            EXPECT_EQ(regions[r]->levels[i].version, 1);
        }
    }
    // The word list comes out sorted, with the repeated "cat" written once and a line feed after
    // the last word too.
    EXPECT_EQ(WriteWordList({"cat", "ant", "cat"}), "ant\ncat\n");
}

} // namespace
