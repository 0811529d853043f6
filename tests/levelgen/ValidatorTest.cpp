// The validator: the committed content passes; broken copies fail with the
// level and the rule named.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "tests/support/TempDir.h"
#include "tools/levelgen/Validator.h"

namespace {

using namespace levelgen;
namespace fs = std::filesystem;

// Only the assets folder varies. Both blocklists come from the tool's data folder, so a broken
// copy needs just the playlists and word lists.
ValidateOptions options(const fs::path& assets) {
    ValidateOptions o;
    o.assetsDir = assets;
    o.blocklist = fs::path(LEVELGEN_DATA_DIR) / "blocklist.txt";
    o.noBoard = fs::path(LEVELGEN_DATA_DIR) / "noboard.txt";
    return o;
}

std::string read(const fs::path& p) {
    // Binary mode keeps every byte as it is, line ends included, so a copy differs from the
    // committed file only where a test edits it.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Puts one failure on each line, for the message of a failed expectation.
std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += x + "\n";
    return s;
}

// The campaign's share of levels whose board words are all familiar, as the
// summary gives it: "(99.9%)".
std::string familiarLevels(const std::string& summary) {
    const std::string key = "levels whose words are all familiar: ";
    const auto at = summary.find(key);
    // An empty string equals no percentage, so a missing line fails the test that expects
    // "(100.0%)".
    if (at == std::string::npos) return "";
    const auto end = summary.find('\n', at);
    // Searching back from the end of the line finds its last bracket, so brackets earlier in the
    // line do no harm. Without a closing line feed `end` is npos, and both calls then work up to
    // the end of the text.
    const auto open = summary.rfind('(', end);
    return summary.substr(open, end - open);
}

TEST(Validator, TheCommittedContentPassesEveryRule) {
    // Runs on the real assets folder, so an edit to the committed content that breaks a rule fails
    // here, with the failures printed.
    const auto r = Validate(options(TESRA_ASSETS));
    EXPECT_TRUE(r.ok()) << joined(r.failures);
    EXPECT_NE(r.summary.find("Campaign.playlist.json: "), std::string::npos) << r.summary;
    EXPECT_NE(r.summary.find("Daily.playlist.json: 367 levels in 12 regions"), std::string::npos) << r.summary;
    EXPECT_EQ(familiarLevels(r.summary), "(100.0%)") << r.summary;
    EXPECT_NE(r.summary.find("recall: guessable words of SCOWL sizes 10-20: "), std::string::npos) << r.summary;
}

// A copy of the committed files with one of them edited.
class BrokenCopy : public ::testing::Test {
protected:
    // Reads the committed files into memory. Tests change the texts in `files`, and the originals
    // are not written to.
    void SetUp() override {
        for (const char* f : {"Campaign.playlist.json", "Daily.playlist.json", "corpus.txt", "corpus_bonus.txt"})
            files[f] = read(fs::path(TESRA_ASSETS) / f);
    }
    // Writes all four texts out and validates that folder, so edits have to be made before this
    // call.
    ValidationResult validate() {
        for (const auto& [name, text] : files) dir.write(name, text);
        return Validate(options(dir.path()));
    }
    // Changes the first occurrence only. A pattern that is not found fails the test, so an edit
    // that no longer fits the content cannot pass unnoticed. ASSERT leaves just this helper, and
    // the test goes on after it.
    void replaceOnce(const std::string& file, const std::string& from, const std::string& to) {
        auto& t = files[file];
        const auto at = t.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        t.replace(at, from.size(), to);
    }
    // Looks for a piece of a message, so the tests pin down the place and the rule but not all of
    // the wording.
    static bool has(const ValidationResult& r, const std::string& piece) {
        for (const auto& f : r.failures)
            if (f.find(piece) != std::string::npos) return true;
        return false;
    }
    // Each test gets its own fixture object and with it a fresh folder.
    engine::testing::TempDir dir{"levelgen"};
    std::map<std::string, std::string> files;
};

TEST_F(BrokenCopy, AMovedWordBreaksTheStrictCrosswordRule) {
    // The first level: OWN down from (0,2), WON across from (2,0). Moving
    // WON one row down makes a column "OWNN" that is no word.
    replaceOnce("Campaign.playlist.json", R"("WON":[2,0,0])", R"("WON":[3,0,0])");
    // OWN fills rows 0 to 2 of column 2, and the last letter of WON now lands on (3,2), right
    // below it.
    const auto r = validate();
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(has(r, "Campaign level 0 (region \"Sunny Meadow\"): strict-crossword: ")) << joined(r.failures);
}

TEST_F(BrokenCopy, PlaylistAndRegionRulesAreNamed) {
    // Three edits in two files are checked in one run: the validator has to go on after the first
    // failure and report them all.
    replaceOnce("Campaign.playlist.json", R"("colorTheme":")", R"("colorTheme":"#)");
    replaceOnce("Daily.playlist.json", R"("mode":"light")", R"("mode":"bright")");
    // With four letters on the wheel and only three-letter words, no word uses them all. A first
    // level with four letters also leaves the difficulty curve, hence the two failures for one
    // edit.
    replaceOnce("Campaign.playlist.json", R"("letters":"OWN")", R"("letters":"OWNS")");
    const auto r = validate();
    EXPECT_TRUE(has(r, "Campaign region \"Sunny Meadow\": color-theme: ")) << joined(r.failures);
    EXPECT_TRUE(has(r, "Daily region \"January\": mode: ")) << joined(r.failures);
    EXPECT_TRUE(has(r, "Campaign level 0 (region \"Sunny Meadow\"): longest-word: ")) << joined(r.failures);
    EXPECT_TRUE(has(r, "Campaign level 0 (region \"Sunny Meadow\"): difficulty-curve: ")) << joined(r.failures);
}

TEST_F(BrokenCopy, WhatTheGameRefusesAtLoadTheValidatorRefusesToo) {
    replaceOnce("Campaign.playlist.json", R"("OWN":[0,2,1])", R"("OWN":[3000,3000,1])");
    replaceOnce("Daily.playlist.json", R"("background":"glacier.svg")", R"("background":"../../../../etc/passwd")");
    // The length is given because the text contains null bytes, where a plain C string would end.
    // Counted from 0, the carriage return and line feed are bytes 4 and 5, and the byte reported
    // below is the next one, 0x1a.
    files["corpus_bonus.txt"] = std::string("\x89PNG\r\n\x1a\n\0\0", 10);
    const auto r = validate();
    EXPECT_TRUE(has(r, "Campaign.playlist.json: json: region 0 \"Sunny Meadow\", level 0 (playlist position 0): board-size"))
        << joined(r.failures);
    EXPECT_TRUE(has(r, "Daily.playlist.json: json: region 0 \"January\": background")) << joined(r.failures);
    EXPECT_TRUE(has(r, "corpus_bonus.txt: corpus-format: byte 6 is a control character")) << joined(r.failures);
}

TEST_F(BrokenCopy, WordListRulesAreNamed) {
    // Taken before the edits: the first word of the bonus list, to be put into the corpus as well.
    const std::string bonusWord = files["corpus_bonus.txt"].substr(0, files["corpus_bonus.txt"].find('\n'));
    files["corpus.txt"] = "ant\nbee\nbee\nCat\n" + bonusWord + "\n" + files["corpus.txt"];
    // Adds a blocked word, and a last word without a line feed after it.
    files["corpus_bonus.txt"] += "fuck\nzzz";
    const auto r = validate();
    EXPECT_TRUE(has(r, "corpus.txt line 3: corpus-order: ")) << joined(r.failures);
    EXPECT_TRUE(has(r, "corpus.txt line 4: corpus-format: ")) << joined(r.failures);
    EXPECT_TRUE(has(r, "corpus_bonus.txt: corpus-format: does not end with a line feed")) << joined(r.failures);
    EXPECT_TRUE(has(r, ": blocklist: \"fuck\" is a blocked word")) << joined(r.failures);
    EXPECT_TRUE(has(r, "corpus_bonus.txt: corpus-overlap: \"" + bonusWord + "\" is in both")) << joined(r.failures);
}

TEST_F(BrokenCopy, EveryCommonWordIsGuessableAndEveryBoardWordFamiliar) {
    // The line feeds on both sides make the pattern match a whole line, not the end of a longer
    // word. One is put back, so the neighbouring words stay on separate lines.
    replaceOnce("corpus.txt", "\nwon\n", "\n");                 // an everyday word lost
    replaceOnce("corpus_bonus.txt", "\nacrider\n", "\n");       // a rare bonus word lost
    // A first level that asks for a form nobody says (the curve fails too).
    replaceOnce("Campaign.playlist.json", R"({"letters":"OWN","words":{"OWN":[0,2,1],"WON":[2,0,0]})",
                R"({"letters":"BOATED","words":{"BOATED":[0,0,0]})");
    const auto r = validate();
    EXPECT_TRUE(has(r, "corpus.txt: recall: \"won\" (SCOWL size 10) is in neither word list")) << joined(r.failures);
    EXPECT_TRUE(has(r, "corpus.txt: recall: \"acrider\" (SCOWL size 35)")) << joined(r.failures);
    EXPECT_TRUE(has(r, "Campaign level 0 (region \"Sunny Meadow\"): familiarity: \"boated\" is an inflected form of "
                       "\"boat\" in no frequency list"))
        << joined(r.failures);
    // A single level with an unfamiliar word has to show in the percentage.
    EXPECT_NE(familiarLevels(r.summary), "(100.0%)") << r.summary;
}

TEST_F(BrokenCopy, AnUnreadablePlaylistIsReportedAsSuch) {
    // The text breaks off inside an object. Validate must return this as a failure among the
    // others.
    files["Daily.playlist.json"] = "[{\"name\": ";
    const auto r = validate();
    EXPECT_TRUE(has(r, "Daily.playlist.json: json: not valid JSON")) << joined(r.failures);
}

} // namespace
