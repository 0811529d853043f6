// Laying words out as boards.
#include <gtest/gtest.h>

#include "tools/levelgen/BoardBuilder.h"
#include "tools/levelgen/WorkerPool.h"

namespace {

using namespace levelgen;

// Sixteen candidates of equal weight, three of them (STARE, TEARS, RATES) using all five letters.
// The target of 8 lies between the minimum of 5 and the maximum of 9.
BuildRequest stareRequest() {
    BuildRequest req;
    req.letters = "STARE";
    for (const char* w : {"STARE", "TEARS", "RATES", "EAST", "SEAT", "RATE", "STAR", "TEAR", "ARE", "EAT", "SAT",
                          "TEA", "ART", "RAT", "SEA", "ERA"})
        req.candidates.push_back({w, 1.0});
    req.minWords = 5;
    req.maxWords = 9;
    req.targetWords = 8;
    req.attempts = 24;
    return req;
}

std::string describe(const std::vector<Word>& words) {
    std::string s;
    for (const auto& w : words) s += w.ToString() + "; ";
    return s;
}

// Twenty seeds are tried, and each must reach exactly the 8 words asked for, not just the minimum
// of 5.
TEST(BoardBuilder, BoardsObeyEveryRuleAndReachTheWantedSize) {
    for (uint64_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        const auto r = BuildBoard(stareRequest(), seed);
        ASSERT_TRUE(r.has_value());
        EXPECT_TRUE(CheckLevel("STARE", r->words).empty()) << describe(r->words);
        EXPECT_EQ(r->words.size(), 8u) << describe(r->words);
    }
}

TEST(BoardBuilder, TheSameSeedGivesTheSameBoardWithAnyNumberOfThreads) {
    const auto one = BuildBoard(stareRequest(), 77);
    WorkerPool pool(3);
    const auto three = BuildBoard(stareRequest(), 77, &pool);
    const auto again = BuildBoard(stareRequest(), 77, &pool); // the pool serves board after board
    // Stops the test here if a board is missing, since the lines below dereference all three.
    ASSERT_TRUE(one && three && again);
    EXPECT_EQ(one->words, three->words);
    EXPECT_EQ(one->words, again->words);
    // A neighbouring seed must give another board, or the equalities above would also hold for a
    // builder that ignores its seed.
    const auto other = BuildBoard(stareRequest(), 78);
    ASSERT_TRUE(other);
    EXPECT_NE(describe(one->words), describe(other->words));
}

TEST(BoardBuilder, TightLimitsAreKeptOrNoBoardIsMade) {
    BuildRequest req = stareRequest();
    req.limits.maxColumns = 5;
    req.limits.maxRows = 5;
    // The target stays 8, but a 5 by 5 board may stop at 3 words, so the size is not checked
    // below.
    req.minWords = 3;
    for (uint64_t seed = 1; seed <= 5; ++seed) {
        const auto r = BuildBoard(req, seed);
        ASSERT_TRUE(r.has_value());
        EXPECT_TRUE(CheckLevel("STARE", r->words, req.limits).empty()) << describe(r->words);
    }
    // Three words of three letters cannot cross without a word that uses all
    // of a four-letter wheel... and a wheel with no full word makes nothing.
    BuildRequest none;
    none.letters = "STAR";
    none.candidates = {{"SAT", 1}, {"ART", 1}, {"RAT", 1}};
    // Three candidates would satisfy a minimum of two, so the refusal does not come from having
    // too few words.
    none.minWords = 2;
    EXPECT_FALSE(BuildBoard(none, 1).has_value());
}

} // namespace
