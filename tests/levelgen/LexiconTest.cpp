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

TEST(Lexicon, ScowlEntriesAreSortedIntoCommonAndBonus) {
    engine::testing::TempDir dir("levelgen");
    std::filesystem::create_directories(dir.path() / "scowl");
    auto scowl = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir.path() / "scowl" / name, std::ios::binary) << text;
    };
    scowl("english-words.10", "cat\ndog\nat\nBoston\ncat's\nzebras\nbadword\nshhh\n");
    scowl("american-words.20", "color\ncrap\n");
    scowl("english-words.35", "abacus\nwondrous\n");  // 8 letters: too long for the wheel
    scowl("english-words.50", "aardvark\nadze\nalb\nrare\n");
    scowl("english-words.80", "obscure\n");            // past the bonus sizes
    scowl("english-abbreviations.50", "etc\nasap\n");
    scowl("english-words.70", "etc\n");               // listed as an abbreviation too
    // The dictionaries: common words must be in the standard one, bonus in the large one.
    dir.write("dict", "cat\ndog\ncolor\ncrap\nabacus\nbadword\n");
    dir.write("large", "cat\ndog\ncolor\ncrap\nabacus\nadze\nalb\nzebras\n");
    levelgen::LexiconOptions o;
    o.scowlDir = dir.path() / "scowl";
    o.dictionary = dir.path() / "dict";
    o.largeDictionary = dir.path() / "large";
    levelgen::LexiconStats st;
    const auto lex = Lexicon::FromScowl(o, Blocklist::FromText("badword\n"), Blocklist::FromText("crap\n"), &st);

    std::vector<std::string> common;
    for (const auto& w : lex.Common()) common.push_back(w.text + ":" + std::to_string(w.tier));
    EXPECT_EQ(common, (std::vector<std::string>{"abacus:35", "cat:10", "color:20", "dog:10"}));
    // zebras: common size but missing from the standard dictionary, so bonus;
    // crap: kept off boards; shhh: in no large dictionary; rare: neither.
    EXPECT_EQ(lex.Bonus(), (std::vector<std::string>{"adze", "alb", "crap", "zebras"}));
    EXPECT_EQ(st.blocked, 1u);
    EXPECT_EQ(st.excluded, 1u);
    EXPECT_EQ(st.noBoard, 1u);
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
