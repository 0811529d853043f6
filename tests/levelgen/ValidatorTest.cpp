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

ValidateOptions options(const fs::path& assets) {
    ValidateOptions o;
    o.assetsDir = assets;
    o.blocklist = fs::path(LEVELGEN_DATA_DIR) / "blocklist.txt";
    o.noBoard = fs::path(LEVELGEN_DATA_DIR) / "noboard.txt";
    return o;
}

std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += x + "\n";
    return s;
}

TEST(Validator, TheCommittedContentPassesEveryRule) {
    const auto r = Validate(options(TESRA_ASSETS));
    EXPECT_TRUE(r.ok()) << joined(r.failures);
    EXPECT_NE(r.summary.find("Campaign.playlist.json: "), std::string::npos) << r.summary;
    EXPECT_NE(r.summary.find("Daily.playlist.json: 367 levels in 12 regions"), std::string::npos) << r.summary;
}

// A copy of the committed files with one of them edited.
class BrokenCopy : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* f : {"Campaign.playlist.json", "Daily.playlist.json", "corpus.txt", "corpus_bonus.txt"})
            files[f] = read(fs::path(TESRA_ASSETS) / f);
    }
    ValidationResult validate() {
        for (const auto& [name, text] : files) dir.write(name, text);
        return Validate(options(dir.path()));
    }
    void replaceOnce(const std::string& file, const std::string& from, const std::string& to) {
        auto& t = files[file];
        const auto at = t.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        t.replace(at, from.size(), to);
    }
    static bool has(const ValidationResult& r, const std::string& piece) {
        for (const auto& f : r.failures)
            if (f.find(piece) != std::string::npos) return true;
        return false;
    }
    engine::testing::TempDir dir{"levelgen"};
    std::map<std::string, std::string> files;
};

TEST_F(BrokenCopy, AMovedWordBreaksTheStrictCrosswordRule) {
    // The first level: NOW down from (0,0), OWN across from (1,0). Moving
    // OWN below NOW makes the column "NOWO", which is no word.
    replaceOnce("Campaign.playlist.json", R"("OWN":[1,0,0])", R"("OWN":[3,0,0])");
    const auto r = validate();
    EXPECT_FALSE(r.ok());
    EXPECT_TRUE(has(r, "Campaign level 0 (region \"Sunny Meadow\"): strict-crossword: ")) << joined(r.failures);
}

TEST_F(BrokenCopy, PlaylistAndRegionRulesAreNamed) {
    replaceOnce("Campaign.playlist.json", R"("colorTheme":")", R"("colorTheme":"#)");
    replaceOnce("Daily.playlist.json", R"("mode":"light")", R"("mode":"bright")");
    replaceOnce("Campaign.playlist.json", R"("letters":"WON")", R"("letters":"WONS")");
    const auto r = validate();
    EXPECT_TRUE(has(r, "Campaign region \"Sunny Meadow\": color-theme: ")) << joined(r.failures);
    EXPECT_TRUE(has(r, "Daily region \"January\": mode: ")) << joined(r.failures);
    EXPECT_TRUE(has(r, "Campaign level 0 (region \"Sunny Meadow\"): longest-word: ")) << joined(r.failures);
    EXPECT_TRUE(has(r, "Campaign level 0 (region \"Sunny Meadow\"): difficulty-curve: ")) << joined(r.failures);
}

TEST_F(BrokenCopy, WordListRulesAreNamed) {
    const std::string bonusWord = files["corpus_bonus.txt"].substr(0, files["corpus_bonus.txt"].find('\n'));
    files["corpus.txt"] = "ant\nbee\nbee\nCat\n" + bonusWord + "\n" + files["corpus.txt"];
    files["corpus_bonus.txt"] += "fuck\nzzz";
    const auto r = validate();
    EXPECT_TRUE(has(r, "corpus.txt line 3: corpus-order: ")) << joined(r.failures);
    EXPECT_TRUE(has(r, "corpus.txt line 4: corpus-format: ")) << joined(r.failures);
    EXPECT_TRUE(has(r, "corpus_bonus.txt: corpus-format: does not end with a line feed")) << joined(r.failures);
    EXPECT_TRUE(has(r, ": blocklist: \"fuck\" is a blocked word")) << joined(r.failures);
    EXPECT_TRUE(has(r, "corpus_bonus.txt: corpus-overlap: \"" + bonusWord + "\" is in both")) << joined(r.failures);
}

TEST_F(BrokenCopy, AnUnreadablePlaylistIsReportedAsSuch) {
    files["Daily.playlist.json"] = "[{\"name\": ";
    const auto r = validate();
    EXPECT_TRUE(has(r, "Daily.playlist.json: json: not valid JSON")) << joined(r.failures);
}

} // namespace
