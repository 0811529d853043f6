// Which board words a player knows: base forms of the everyday sizes, and any
// form a frequency list ranks.
#include <gtest/gtest.h>

#include "tools/levelgen/Familiarity.h"

namespace {

using namespace levelgen;

// Base forms get size 10 and inflected forms size 35, so a test can tell a word accepted for its
// size from one that needs a rank.
ScowlWords words() {
    ScowlWords s;
    for (const char* w : {"kind", "nice", "hot", "happy", "dopey", "walk", "make", "run", "die", "bake", "stop", "try",
                          "cat", "box", "fly", "glass", "acrid", "boat", "news", "new", "sad", "bus"})
        s.tier[w] = 10;
    for (const char* w : {"kinder", "nicer", "hotter", "happier", "dopiest", "walking", "making", "running", "dying",
                          "baked", "stopped", "tried", "cats", "boxes", "flies", "acrider", "boated", "sadder"})
        s.tier[w] = 35;
    // Size 35 like the inflected forms, but with no base in the list, so it gets a different
    // reason from Why.
    s.tier["bereave"] = 35;
    return s;
}

TEST(Familiarity, InflectedFormsFindTheirBase) {
    const ScowlWords scowl = words();
    const FrequencyList none = FrequencyList::FromText(R"("x": "".split(","))");
    const Familiarity f(scowl, none);
    struct Case {
        const char* word;
        const char* base;
    };
    // The pairs cover a dropped e (making), a doubled consonant (running), y turned to i (tried)
    // and ie turned to y (dying). An empty base means none was found: glass and bus merely end in
    // s, and walk is already a base form.
    for (const Case c : {Case{"kinder", "kind"}, Case{"nicer", "nice"}, Case{"hotter", "hot"}, Case{"happier", "happy"},
                         Case{"dopiest", "dopey"}, Case{"walking", "walk"}, Case{"making", "make"}, Case{"running", "run"},
                         Case{"dying", "die"}, Case{"baked", "bake"}, Case{"stopped", "stop"}, Case{"tried", "try"},
                         Case{"cats", "cat"}, Case{"boxes", "box"}, Case{"flies", "fly"}, Case{"glass", ""},
                         Case{"bus", ""}, Case{"bereave", ""}, Case{"walk", ""}}) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(f.BaseOf(c.word), c.base);
    }
}

TEST(Familiarity, BaseFormsOfEverydaySizesAndRankedWordsPass) {
    const ScowlWords scowl = words();
    // Ranks come from the best position in any list; only the first
    // kMaxRank count.
    std::string many;
    // Fills every position up to kMaxRank, so "boated" lands at kMaxRank + 1, the first rank that
    // no longer counts. Repeated words still take up positions.
    for (int i = 0; i < Familiarity::kMaxRank; ++i) many += "filler,";
    const FrequencyList ranked = FrequencyList::FromText("FREQUENCY_LISTS = {\n \"wiki\": \"the,sadder,cats\".split(\",\"),\n"
                                                         " \"tv\": \"you,cats\".split(\",\"),\n \"late\": \"" + many +
                                                         "boated\".split(\",\"),\n}\n");
    // "cats" is third in "wiki" but second in "tv", and the better position wins.
    EXPECT_EQ(ranked.Rank("cats"), 2);
    EXPECT_EQ(ranked.Rank("boated"), Familiarity::kMaxRank + 1);
    // Zero means that no list has the word, so it must not be read as a better rank than 1.
    EXPECT_EQ(ranked.Rank("acrider"), 0);
    const Familiarity f(scowl, ranked);
    struct Case {
        const char* word;
        bool familiar;
    };
    // "kind" and "glass" pass by size without a rank; "cats" and "sadder" are size 35 but rank 2.
    // "boated" is ranked, yet one place too late.
    for (const Case c : {Case{"kind", true}, Case{"glass", true}, Case{"cats", true}, Case{"sadder", true},
                         Case{"kinder", false}, Case{"acrider", false}, Case{"boated", false}, Case{"bereave", false}}) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(f.Familiar(c.word), c.familiar);
        // Why gives a reason exactly when Familiar refuses the word.
        EXPECT_EQ(f.Why(c.word).empty(), c.familiar);
    }
    EXPECT_EQ(f.Why("acrider"), "an inflected form of \"acrid\" in no frequency list");
    EXPECT_EQ(f.Why("bereave"), "a SCOWL size 35 word in no frequency list");
    EXPECT_THROW(FrequencyList::FromText("no lists here"), std::runtime_error);
}

} // namespace
