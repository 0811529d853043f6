// Reading playlist files: regions, levels, gifts, words, and the errors a
// broken file raises.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "content/ContentError.h"
#include "content/LevelMgr.h"
#include "content/LevelRules.h"
#include "content/WordsConverter.h"
#include "core/Errors.h"
#include "engine/storage/Storage.h"

namespace {

// Uses the letters as the level's only word, laid across from the origin, so the level is playable
// and passes the load checks.
std::string level(const std::string& letters) {
    return R"({"letters":")" + letters + R"(","words":{")" + letters + R"(":[0,0,0]},"version":1})";
}

std::string region(const std::string& name, int levels) {
    std::string s = R"({"name":")" + name + R"(","background":"bg.png","colorTheme":"ff8800","mode":"light","levels":[)";
    // The comma goes in front of each level but the first, because a trailing comma would not be
    // valid JSON.
    for (int i = 0; i < levels; ++i) s += (i ? "," : "") + level("ABC");
    return s + "]}";
}

TEST(PlaylistParse, RegionsAreFlattenedWithFirstLevelsAndIds) {
    LevelMgr mgr;
    mgr.LoadPlaylistText("Campaign", "Campaign.playlist.json",
                         "[" + region("One", 3) + "," + region("Two", 4) + "]", false, {});
    const auto& regions = mgr.Regions("Campaign");
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_EQ(regions[0]->firstLevel, 0);
    // Region "Two" starts where the three levels of "One" end. Its four levels take positions 3 to
    // 6, which makes 6 the last level.
    EXPECT_EQ(regions[1]->firstLevel, 3);
    EXPECT_EQ(mgr.LastLevel("Campaign"), 6);
    EXPECT_EQ(mgr.GetRegion("Campaign", 2).name, "One");
    EXPECT_EQ(mgr.GetRegion("Campaign", 3).name, "Two");
    EXPECT_EQ(mgr.GetRegion("Campaign", 6).name, "Two");
    // Compares addresses: the playlist refers to the region's own level and holds no copy.
    // Position 4 less the first level 3 is index 1 in the region.
    EXPECT_EQ(&mgr.GetLevel("Campaign", 4), &regions[1]->levels[1]);
    EXPECT_FALSE(mgr.GetLevel("Campaign", 0).overlayKey.has_value());
}

TEST(PlaylistParse, NamesMatchRegardlessOfCaseAndUnknownPropertiesAreIgnored) {
    const auto regions = LevelMgr::ParsePlaylistFile(R"([{
        "NAME": "Coral Bay", "Background": "lagoon.png", "COLORTHEME": "1a9bd7", "Mode": "dark",
        "firstLevel": 99, "comment": {"anything": [1, 2]}, "Gift": {"KEY": "multi_tip", "Val": 2},
        "LEVELS": [{"LETTERS": "TAC", "Version": 3, "WORDS": {"cat": [0, 0, 0]}, "extra": true}]
    }])");
    ASSERT_EQ(regions.size(), 1u);
    const Region& r = *regions[0];
    EXPECT_EQ(r.name, "Coral Bay");
    EXPECT_EQ(r.background, "lagoon.png");
    EXPECT_EQ(r.colorTheme, "1a9bd7");
    EXPECT_TRUE(r.IsDark());
    EXPECT_EQ(r.firstLevel, 0); // computed on extraction, never read
    EXPECT_EQ(r.gift, (Gift{"multi_tip", 2}));
    ASSERT_EQ(r.levels.size(), 1u);
    EXPECT_EQ(r.levels[0].letters, "TAC");
    EXPECT_EQ(r.levels[0].version, 3);
    ASSERT_EQ(r.levels[0].words.size(), 1u);
    // The file says "cat"; words are turned into upper case as they are read, to match the letters
    // of the wheel.
    EXPECT_EQ(r.levels[0].words[0].Text(), "CAT");
}

TEST(PlaylistParse, GiftsAndDailyRewardsStartFromTheirDefaults) {
    struct Case {
        const char* json;
        Gift gift;
        std::vector<Gift> daily;
    };
    // The two gift fields fall back separately: a gift with only a value of 5 keeps the key
    // "gold", and one with only a key keeps the value 30. An explicit null counts as missing.
    // Rewards in a file are added to the default list and do not replace it.
    const auto defaults = DefaultDailyRewards();
    auto withExtra = defaults;
    withExtra.push_back({"gold", 7});
    withExtra.push_back({"gold", 30});
    const Case cases[] = {
        {R"({})", {"gold", 30}, defaults},
        {R"({"gift": {"key": "random_tip"}})", {"random_tip", 30}, defaults},
        {R"({"gift": {"val": 5}})", {"gold", 5}, defaults},
        {R"({"gift": null, "dailyRewards": null})", {"gold", 30}, defaults},
        // Entries in the file come after the six defaults; an empty entry is "gold" 30.
        {R"({"dailyRewards": [{"key": "gold", "val": 7}, {}]})", {"gold", 30}, withExtra},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const auto regions = LevelMgr::ParsePlaylistFile(std::string("[") + c.json + "]");
        ASSERT_EQ(regions.size(), 1u);
        EXPECT_EQ(regions[0]->gift, c.gift);
        EXPECT_EQ(regions[0]->dailyRewards, c.daily);
    }
    // The cases above compare with DefaultDailyRewards itself and would still pass if its values
    // changed, so the six entries are spelled out once here.
    EXPECT_EQ(defaults, (std::vector<Gift>{{"gold", 50}, {"random_tip", 1}, {"gold", 100},
                                           {"target_tip", 1}, {"gold", 150}, {"multi_tip", 1}}));
}

// Parses with ordered_json because plain nlohmann::json sorts object keys. "zeta" stands before
// "ace" in the input, so sorting would show at once.
TEST(PlaylistParse, WordsKeepFileOrderAndMissingNumbersAreZero) {
    // The converter alone: these words make no playable level.
    const auto words = WordsConverter::ReadJson(nlohmann::ordered_json::parse(R"({
        "zeta": [2, 1, 1], "ace": [0, 1], "be": [null, 3, null], "ox": [4], "on": []})"));
    // The loop below indexes the table of expected words by position, so a different number of
    // words must stop the test first.
    ASSERT_EQ(words.size(), 5u);
    struct Expect {
        const char* text;
        Word::Position start, end;
        Word::DIRECTION dir;
    };
    // The numbers in the file are row, column and direction, where 1 means down. ZETA starts at
    // row 2 and has four letters, so it ends at row 2 + 4 - 1 = 5 in the same column. A null
    // counts as zero, just like a number left out.
    const Expect expect[] = {
        {"ZETA", {2, 1}, {5, 1}, Word::VERTICAL},
        {"ACE", {0, 1}, {0, 3}, Word::HORIZONTAL}, // direction missing: across
        {"BE", {0, 3}, {0, 4}, Word::HORIZONTAL},
        {"OX", {4, 0}, {4, 1}, Word::HORIZONTAL},
        {"ON", {0, 0}, {0, 1}, Word::HORIZONTAL},
    };
    for (size_t i = 0; i < words.size(); ++i) {
        SCOPED_TRACE(expect[i].text);
        EXPECT_EQ(words[i].Text(), expect[i].text);
        EXPECT_EQ(words[i].StartPos(), expect[i].start);
        EXPECT_EQ(words[i].EndPos(), expect[i].end);
        EXPECT_EQ(words[i].Direction(), expect[i].dir);
    }
    // Row 4 is two below the start at row 2, so this is the third letter of ZETA.
    EXPECT_EQ(words[0].LetterAt(4, 1), 'T');
}

TEST(PlaylistParse, ABrokenFileNamesTheFileAndWhereItFailed) {
    struct Case {
        const char* text;
        const char* reason; // a piece of the message
    };
    // Some of these levels would break the load rules too, for example the one with nothing but a
    // version. The expected messages show that errors of shape are reported ahead of those rules.
    // In the longest case the playlist position is 2 because region 0 holds one level and the
    // broken one has index 1 in its region.
    const Case cases[] = {
        {"", "not valid JSON"},
        {"[{\"name\": \"A\",]", "not valid JSON"},
        {"{}", "not a JSON array of regions"},
        {"[null]", "region 0: the region is not an object"},
        {R"([{"name": 5}])", "region 0: \"name\" is not a string"},
        {R"([{"name": "Bay", "levels": {}}])", "region 0 \"Bay\": \"levels\" is not an array"},
        {R"([{"levels": [{"letters":"TAC","words":{"CAT":[0,0,0]}}]}, {"name": "B", "levels": [{"letters":"TAC","words":{"CAT":[0,0,0]}}, {"version": "1"}]}])",
         "region 1 \"B\", level 1 (playlist position 2): \"version\" is not an integer"},
        {R"([{"levels": [{"version": 1.5}]}])", "\"version\" is not an integer"},
        {R"([{"levels": [{"words": ["CAT"]}]}])", "\"words\" is not an object"},
        {R"([{"levels": [{"words": {"CAT": 3}}]}])", "word \"CAT\": the position is not an array"},
        {R"([{"levels": [{"words": {"CAT": [0, 0, 2]}}]}])", "neither 0 (across) nor 1 (down)"},
        {R"([{"levels": [{"words": {"CAT": [-1, 0, 0]}}]}])", "the row is not a non-negative integer"},
        {R"([{"levels": [{"words": {"": [0, 0, 0]}}]}])", "a word has no letters"},
        {R"([{"gift": {"val": "ten"}}])", "\"val\" is not an integer"},
        {R"([{"dailyRewards": [3]}])", "\"dailyRewards\" is not an object"},
        {R"([{"levels": [{"letters": "TAC", "words": {"CAT": [0, 1e400, 0]}}]}])", "not valid JSON (number overflow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            LevelMgr::ParsePlaylistFile(c.text, "Daily.playlist.json");
            // Records the failure without leaving the loop, so the remaining cases are still
            // tried.
            ADD_FAILURE() << "no error";
        } catch (const ContentFileError& e) {
            EXPECT_EQ(e.file(), "Daily.playlist.json");
            // rfind with start 0 can only match at the very beginning, so this is a prefix test.
            EXPECT_EQ(std::string(e.what()).rfind("Cannot read Daily.playlist.json: ", 0), 0u) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

// Levels and regions that parse but could not be played: refused at load,
// naming the rule.
TEST(PlaylistParse, ContentThatCannotBePlayedIsRefusedAtLoad) {
    struct Case {
        std::string level;         // a second level after a good one ("": none)
        std::string regionFields;  // more fields of the region
        const char* reason;
    };
    // Each case names the rule that has to appear in the message. For "crossing", NOW and TOW both
    // start at row 0, column 0, and ask for N and T in the same cell. For "unique-words", "now"
    // turns into NOW on reading and so repeats the first word.
    const Case cases[] = {
        {R"({"letters":"NOW","words":{"NOW":[3000,3000,0]}})", "", "board-size"},
        {R"({"letters":"NOW","words":{"NOW":[1000000,1000000,1]}})", "", "board-size"},
        {R"({"letters":"NOW","words":{"WON":[0,0,0],"OWL":[0,1,1]}})", "", "spellable: \"OWL\""},
        {R"({"letters":"NOW"})", "", "word-format: the level has no words"},
        {R"({"words":{"NOW":[0,0,0]}})", "", "letters: the wheel \"\""},
        {R"({"letters":"NOWT","words":{"NOW":[0,0,0],"TOW":[0,0,1]}})", "", "crossing"},
        {R"({"letters":"NOW","words":{"NOW":[0,0,0],"now":[2,0,0]}})", "", "unique-words"},
        {R"({"letters":"N1W","words":{"N1W":[0,0,0]}})", "", "letters"},
        {R"({"letters":"TAC","words":{"AT":[0,0,0]}})", "", "word-format"},
        {"", R"("gift": {"key": "diamonds", "val": 5},)", "gift: the gift \"diamonds\" 5"},
        {"", R"("dailyRewards": [{"key": "gems"}],)", "gift: the daily reward \"gems\""},
        {"", R"("background": "../../../../etc/passwd",)", "background"},
        {"", R"("background": "/etc/passwd",)", "background"},
    };
    for (const Case& c : cases) {
        // A good level comes first so that the broken one has index 1. A message that always named
        // level 0 would then fail the test.
        std::string levels = R"({"letters":"TAC","words":{"CAT":[0,0,0]}})";
        if (!c.level.empty()) levels += "," + c.level;
        // The extra region fields stand in front of "levels", so each of them brings its own
        // trailing comma; an empty string leaves the JSON valid.
        const std::string text = R"([{"name": "Bay",)" + c.regionFields + R"("levels": [)" + levels + "]}]";
        SCOPED_TRACE(text);
        try {
            LevelMgr::ParsePlaylistFile(text, "Campaign.playlist.json");
            ADD_FAILURE() << "no error";
        } catch (const ContentFileError& e) {
            const std::string what = e.what();
            EXPECT_EQ(what.rfind("Cannot read Campaign.playlist.json: region 0 \"Bay\"", 0), 0u) << what;
            EXPECT_NE(what.find(c.reason), std::string::npos) << what;
            // A bad gift or background belongs to the region, so no level is expected in those
            // messages.
            if (!c.level.empty()) {
                EXPECT_NE(what.find("level 1 (playlist position 1)"), std::string::npos) << what;
            }
        }
    }
}

// The load checks are exactly the rules marked "at load", in the same order
// as the full check gives them, on levels breaking rules of both kinds.
TEST(PlaylistParse, TheLoadChecksAreTheFullChecksRulesMarkedAtLoad) {
    constexpr auto A = Word::HORIZONTAL;
    constexpr auto D = Word::VERTICAL;
    struct Case {
        std::string letters;
        std::vector<Word> words;
    };
    // These words go straight to the rules without the parser, which would refuse most of them
    // before the two checks could be compared.
    const Case cases[] = {
        {"TAC", {{"CAT", {0, 0}, A}}},                                        // none broken
        {"TACS", {{"CAT", {1, 1}, A}}},                                       // longest-word, board-origin
        {"TACE", {{"CAT", {0, 0}, A}, {"ACE", {0, 2}, D}, {"CAT", {3, 0}, A}}}, // unique-words, connected...
        {"NOWT", {{"NOW", {0, 0}, A}, {"TOW", {0, 0}, D}, {"OWL", {4, 4}, A}}}, // crossing, spellable
        {"NOW", {{"NOW", {0, 0}, A}, {"ON", {2, 0}, A}, {"NOW", {40, 40}, D}}}, // word-format, board-size
        {"N1W", {{"N1W", {0, 0}, A}}},
        {"NOW", {{"NOW", {3000, 3000}, A}}},
        {"NOW", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letters);
        std::vector<std::string> expected;
        // The expected list is the full check filtered by CheckedAtLoad. The detail is joined to
        // the rule name, so the same rule reported for a different word also fails the comparison.
        for (const auto& v : LevelRules::Check(c.letters, c.words))
            if (LevelRules::CheckedAtLoad(v.rule)) expected.push_back(v.rule + ": " + v.detail);
        std::vector<std::string> atLoad;
        for (const auto& v : LevelRules::CheckPlayable(c.letters, c.words)) atLoad.push_back(v.rule + ": " + v.detail);
        EXPECT_EQ(atLoad, expected);
    }
}

namespace {

// Opened as binary so the text keeps its exact bytes. A file that cannot be opened gives an empty
// string, which ParsePlaylistFile then rejects as invalid JSON.
std::string packaged(const char* name) {
    std::ifstream in(engine::Storage::assetsDir() / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// What a reader of the playlist can see of its regions, as text.
std::string describe(const LevelMgr::RegionList& regions) {
    // Leaves out firstLevel, which is computed on extraction and not by parsing. Direction is
    // added for words going down, so two words that differ only in direction do not look the same.
    std::string s;
    for (const auto& r : regions) {
        s += r->name + "|" + r->background + "|" + r->colorTheme + "|" + r->mode + "|" + r->gift.key +
             std::to_string(r->gift.val) + "|";
        for (const Gift& g : r->dailyRewards) s += g.key + std::to_string(g.val) + ",";
        for (const Level& l : r->levels) {
            s += "\n  " + l.letters + " v" + std::to_string(l.version);
            for (const Word& w : l.words) s += " " + w.ToString() + (w.Direction() == Word::VERTICAL ? " down" : "");
        }
        s += "\n";
    }
    return s;
}

} // namespace

// The start-up reads a playlist in parts on several threads: the parts, one
// after the other, read as the whole file does, however the file is split.
TEST(PlaylistParse, ReadingInPartsGivesTheWholeFilesRegions) {
    // The first name holds brackets, escaped quotes and a final backslash. A splitter that counts
    // brackets must skip strings and their escapes, or it would cut a region in the wrong place.
    // Blanks around the array and an empty list of levels are covered as well.
    const std::string tricky = R"( [
        {"name": "Brackets ] } [ { in \"names\" \\", "levels": [{"letters": "TAC", "words": {"CAT": [0, 0, 0]}}]},
        {"NAME": "B", "gift": {"key": "multi_tip", "val": 2}, "dailyRewards": [{"key": "gold", "val": 9}], "levels": []},
        {"name": "C", "levels": [{"letters": "TACE", "version": 4, "words": {"CAT": [0, 0, 0], "ACE": [0, 1, 1]}}]}
    ]
    )";
    for (const std::string& text : {packaged(LevelMgr::CAMPAIGN_FILE), packaged(LevelMgr::DAILY_FILE), tricky}) {
        const std::string whole = describe(LevelMgr::ParsePlaylistFile(text));
        // Guards against a hollow pass, where two nearly empty descriptions would compare equal.
        ASSERT_GT(whole.size(), 100u);
        // One part is the plain case. 64 is more than the three regions of the tricky text, so
        // fewer parts than asked for must be accepted.
        for (size_t parts : {1u, 3u, 64u}) {
            SCOPED_TRACE(text.substr(0, 40) + " in " + std::to_string(parts) + " parts");
            const auto split = LevelMgr::SplitPlaylistFile(text, parts);
            ASSERT_FALSE(split.empty());
            EXPECT_LE(split.size(), parts);
            LevelMgr::RegionList regions;
            int next = 0;
            for (const auto& part : split) {
                // firstRegion must equal the number of regions in the parts before it, so the
                // parts follow each other without a gap or an overlap. Three parts of one region
                // each would give 0, 1 and 2.
                EXPECT_EQ(part.firstRegion, next);
                next += static_cast<int>(part.regions.size());
                // Appends in the order of the parts; the comparison below depends on that order.
                for (auto& r : LevelMgr::ParsePlaylistPart(part, "Campaign.playlist.json")) regions.push_back(r);
            }
            EXPECT_EQ(describe(regions), whole);
        }
    }
}

// Text that is not an array of objects gives no parts (it is read whole, for
// its message), and a part holding a broken region raises.
TEST(PlaylistParse, OnlyAnArrayOfObjectsIsReadInParts) {
    // The texts fail at different points: a byte order mark before the bracket, a missing or
    // trailing comma, an unfinished string, text after the array. Some begin with a good object,
    // as "[{}, 3]" does, and still must give no parts at all, not just the good beginning.
    for (const char* text : {"", "  ", "{}", "[]", "[null]", "[{}, 3]", "[{}] []", "[{}", "[{\"a\": \"}]",
                             "\xEF\xBB\xBF[{}]", "[{},]", "[{} {}]"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(LevelMgr::SplitPlaylistFile(text, 4).empty());
    }
    // The splitter looks at the outline only, so it accepts these texts and leaves the error to
    // ParsePlaylistPart. Even "[}]" inside the third passes, as the brackets balance by number
    // though not by kind.
    for (const char* text : {R"([{"name": 5}])", R"([{"name": "A"}, {"levels": [{"letters": "NOW"}]}])",
                             R"([{"name": "A"}, {"levels": [}]])", R"([{"words": {"CAT": [0, 1e400, 0]}}])"}) {
        SCOPED_TRACE(text);
        const auto split = LevelMgr::SplitPlaylistFile(text, 1);
        // With one part requested, the first entry holds all the regions, including the broken
        // one. The size must be certain before split[0] is read.
        ASSERT_EQ(split.size(), 1u);
        EXPECT_ANY_THROW(LevelMgr::ParsePlaylistPart(split[0], "Campaign.playlist.json"));
    }
}

TEST(PlaylistParse, WordsCannotBeWritten) {
    nlohmann::ordered_json out;
    // The list of words is empty, so the refusal does not depend on what would be written.
    EXPECT_THROW(WordsConverter::WriteJson(out, {}), Pellix::NotImplementedError);
}

} // namespace
