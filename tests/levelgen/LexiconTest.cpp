// Word lists: which SCOWL entries become board words, bonus words or nothing.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/TempDir.h"
#include "tools/levelgen/Lexicon.h"

namespace {

using levelgen::Blocklist;
using levelgen::Lexicon;

TEST(Blocklist, ExactEntriesPrefixesAndComments) {
    const auto list = Blocklist::FromText("# a comment\n  Badword  \nrude*   # every word starting so\n\n\r\nmean\r\n");
    EXPECT_EQ(list.size(), 3u);
    struct Case {
        const char* word;
        bool blocked;
    };
    for (const Case c : {Case{"badword", true}, Case{"badwords", false}, Case{"rude", true}, Case{"rudest", true},
                         Case{"crude", false}, Case{"mean", true}, Case{"meant", false}, Case{"comment", false}}) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(list.Blocks(c.word), c.blocked);
    }
}

TEST(Lexicon, ScowlEntriesAreSortedIntoBoardAndBonusWords) {
    engine::testing::TempDir dir("levelgen");
    std::filesystem::create_directories(dir.path() / "scowl");
    auto scowl = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir.path() / "scowl" / name, std::ios::binary) << text;
    };
    scowl("english-words.10", "cat\ncats\ndog\nwon\nat\nBoston\ncat's\nzebras\nbadword\nshhh\n");
    scowl("american-words.20", "color\ncrap\nflaw\nflawing\npends\n");
    scowl("english-words.35", "abacus\nacrid\nacrider\nwondrous\n"); // wondrous: too long for the wheel
    scowl("english-words.50", "aardvark\nadze\nalb\nrare\n");
    scowl("english-words.80", "pend\nobscure\n"); // past the bonus sizes, but a base form all the same
    // The jargon list shares everyday words with the word lists: it removes none.
    scowl("special-hacker.50", "won\nbit\ncat\n");
    dir.write("dict", "cat\ncats\ndog\nwon\ncolor\ncrap\nflaw\nflawing\npends\nabacus\nacrid\nacrider\nbadword\n");
    dir.write("large", "cat\ndog\ncolor\ncrap\nabacus\nadze\nalb\n");
    dir.write("frequency.py", "FREQUENCY_LISTS = {\n    \"english_wikipedia\": \"the,cats,abacus\".split(\",\"),\n"
                              "    \"us_tv_and_film\": \"you,dog\".split(\",\"),\n}\n");
    levelgen::LexiconOptions o;
    o.scowlDir = dir.path() / "scowl";
    o.dictionary = dir.path() / "dict";
    o.largeDictionary = dir.path() / "large";
    o.frequencyList = dir.path() / "frequency.py";
    levelgen::LexiconStats st;
    const auto lex = Lexicon::FromScowl(o, Blocklist::FromText("badword\n"), Blocklist::FromText("crap\n"), &st);

    std::vector<std::string> common;
    for (const auto& w : lex.Common()) common.push_back(w.text + ":" + std::to_string(w.tier));
    // abacus: size 35 but ranked; cats: inflected but ranked; won: jargon too.
    EXPECT_EQ(common, (std::vector<std::string>{"abacus:35", "cat:10", "cats:10", "color:20", "dog:10", "flaw:20", "won:10"}));
    // Every other word of the common sizes stays guessable: acrid (size 35,
    // unranked), acrider, flawing and pends (inflected, unranked), crap (kept
    // off boards), shhh and zebras (not in the standard dictionary). Of the
    // larger sizes only what the large dictionary has: adze, alb, not rare.
    EXPECT_EQ(lex.Bonus(), (std::vector<std::string>{"acrid", "acrider", "adze", "alb", "crap", "flawing", "pends", "shhh",
                                                     "zebras"}));
    EXPECT_EQ(st.blocked, 1u);
    EXPECT_EQ(st.noBoard, 1u);
    EXPECT_EQ(st.unfamiliar, 4u);
    EXPECT_EQ(st.notInDictionary, 3u);
}

TEST(Lexicon, SubWordsAreTheSpellableCommonWords) {
    const auto lex = Lexicon::FromLists({{"cat", 10}, {"act", 10}, {"cats", 20}, {"scat", 35}, {"tact", 10}, {"sat", 10}},
                                        {"tas"});
    std::vector<std::string> words;
    for (int i : lex.SubWords("stac")) words.push_back(lex.Common()[static_cast<size_t>(i)].text);
    EXPECT_EQ(words, (std::vector<std::string>{"cats", "scat", "act", "cat", "sat"})); // no tact: one T
    EXPECT_EQ(Lexicon::Signature("tacts"), "acstt");
    EXPECT_FALSE(Lexicon::IsWordShape("ab"));
    EXPECT_FALSE(Lexicon::IsWordShape("abcdefgh"));
    EXPECT_FALSE(Lexicon::IsWordShape("don't"));
    EXPECT_TRUE(Lexicon::IsWordShape("abcdefg"));
}

} // namespace
