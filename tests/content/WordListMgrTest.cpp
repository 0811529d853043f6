// The dictionary of valid guesses.
#include <gtest/gtest.h>

#include <string>

#include "content/WordListMgr.h"
#include "core/Errors.h"

namespace {

// Both lists have to be added before CompleteInitialization, after which AddWordList throws.
WordListMgr loaded(std::string corpus, std::string bonus) {
    WordListMgr mgr;
    mgr.AddWordList(std::move(corpus));
    mgr.AddWordList(std::move(bonus));
    mgr.CompleteInitialization();
    return mgr;
}

TEST(WordListMgr, GuessesAreLowerCasedEntriesAreNot) {
    // The first list has no final line feed, yet "ant" and "zebra" both match, so lists are kept
    // apart when they are put together.
    const WordListMgr mgr = loaded("word\nCrab\ncart\r\nant", "zebra\n");
    struct Case {
        const char* guess;
        bool valid;
    };
    const Case cases[] = {
        {"WORD", true},   {"Word", true},  {"word", true},
        {"CRAB", false},  {"Crab", false}, // an entry with a capital can never match
        {"CART", false},  {"cart\r", true}, // a carriage return stays part of the entry
        {"ANT", true},    {"ZEBRA", true}, {"ZEBR", false}, {"WORDS", false},
        {"", true},       // the empty piece after the final line feed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.guess);
        EXPECT_EQ(mgr.IsValidWord(c.guess), c.valid);
    }
}

TEST(WordListMgr, WithoutAFinalLineFeedTheEmptyGuessIsInvalid) {
    const WordListMgr mgr = loaded("one\ntwo", "three");
    EXPECT_FALSE(mgr.IsValidWord(""));
    EXPECT_TRUE(mgr.IsValidWord("THREE"));
    // "two" and "three" stay separate words although no line feed stands between them.
    EXPECT_EQ(mgr.validWords().size(), 3u);
}

TEST(WordListMgr, ManyWordsAndLongGuesses) {
    std::string text;
    for (int i = 0; i < 50000; ++i) text += "w" + std::to_string(i) + "\n";
    const std::string longWord(40, 'q');
    const WordListMgr mgr = loaded(text, longWord + "\nw7\n");
    // 50000 numbered words, the long word and the empty word make 50002; the second "w7" adds
    // nothing.
    EXPECT_EQ(mgr.validWords().size(), 50002u); // duplicates once, plus the empty word
    EXPECT_TRUE(mgr.IsValidWord("W0"));
    EXPECT_TRUE(mgr.IsValidWord("W49999"));
    EXPECT_FALSE(mgr.IsValidWord("W50000"));
    EXPECT_TRUE(mgr.IsValidWord(std::string(40, 'Q')));
    // One letter more than the entry must fail, so long guesses are not cut to fit.
    EXPECT_FALSE(mgr.IsValidWord(std::string(41, 'Q')));
}

TEST(WordListMgr, BeforeLoadingQueriesFailAndActionsWait) {
    WordListMgr mgr;
    try {
        mgr.IsValidWord("word");
        FAIL() << "no error";
    } catch (const Pellix::InvalidOperationError& e) {
        EXPECT_STREQ(e.what(), "WordListMgr isn't initialized yet. Consider using OnReady");
    }
    std::string order;
    // An "x" would mean that the action ran before the words could be looked up.
    mgr.OnReady([&](WordListMgr& m) { order += m.IsValidWord("WORD") ? "a" : "x"; });
    mgr.OnReady([&](WordListMgr&) { order += "b"; });
    mgr.AddWordList("word\n");
    EXPECT_EQ(order, "");
    mgr.AddWordList("");
    mgr.CompleteInitialization();
    // CompleteInitialization, not AddWordList, runs the waiting actions, in the order they were
    // registered. An action registered later runs at once.
    EXPECT_EQ(order, "ab");
    mgr.OnReady([&](WordListMgr&) { order += "c"; });
    EXPECT_EQ(order, "abc");
    EXPECT_THROW(mgr.AddWordList("more\n"), Pellix::InvalidOperationError);
}

} // namespace
