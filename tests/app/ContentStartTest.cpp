// The real game started on damaged packaged content: every file the game
// cannot play is refused at load, and the loading screen names the file,
// the region and the level.

#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using apptest::freshDir;
using apptest::Game;
using apptest::readAll;

namespace {


// A copy of the packaged content with one file changed.
class BrokenAssets {
public:
    // Takes the packaged text of `file`, replaces the first occurrence of `from` with `to`, and
    // writes the result into the copy. An empty `from` replaces the whole file, so an empty `to`
    // as well leaves an empty file.
    BrokenAssets(const std::string& file, const std::string& from, const std::string& to) : _copy(file) {
        std::string text = readAll(_copy.real(file));
        if (from.empty()) {
            text = to;
        } else {
            const size_t at = text.find(from);
            // A miss means that the packaged content no longer holds the text this case edits. It
            // is recorded as a failure, and the file is then written unchanged.
            EXPECT_NE(at, std::string::npos) << from;
            if (at != std::string::npos) text.replace(at, from.size(), to);
        }
        // The temporary stream closes at the end of the statement, so the file is complete before
        // a game can read it. Binary mode keeps the bytes exactly as the case gives them.
        std::ofstream(_copy.dir / file, std::ios::binary) << text;
    }

private:
    // Holds the directory that the changed file is written to, so a BrokenAssets has to be created
    // before its Game and outlive it.
    apptest::PackagedCopy _copy;
};

// Must match the first campaign level in the packaged playlist byte for byte, because it is used
// as search text.
const char* kFirst = R"({"letters":"OWN","words":{"OWN":[0,2,1],"WON":[2,0,0]},"version":1})";

} // namespace

TEST(ContentStart, ContentThatCannotBePlayedStopsTheLoadNamingWhere) {
    struct Case {
        const char* file;
        std::string from, to;  // from "": the whole file becomes `to`
        std::string expect;    // pieces of the loading screen's message, "|"-separated
    };
    const std::string firstLevel = "region 0 \"Sunny Meadow\", level 0 (playlist position 0)";
    // Each case breaks one thing. "OWL" needs an L that "OWN" does not have, and 1e400 is too
    // large for a double, so it is refused while the JSON is parsed. The PNG header is given its
    // length of 16 because it contains zero bytes, which would otherwise end the string early.
    const Case cases[] = {
        {"Campaign.playlist.json", R"("OWN":[0,2,1])", R"("OWN":[3000,3000,0])", firstLevel + "|board-size"},
        {"Campaign.playlist.json", R"("OWN":[0,2,1])", R"("OWN":[1000000,1000000,1])", firstLevel + "|board-size"},
        {"Campaign.playlist.json", kFirst, R"({"letters":"OWN","words":{"OWN":[0,2,1],"OWL":[2,0,0]},"version":1})",
         firstLevel + "|spellable"},
        {"Campaign.playlist.json", kFirst, R"({"letters":"OWN","version":1})", firstLevel + "|no words"},
        {"Campaign.playlist.json", kFirst, R"({"words":{"OWN":[0,2,1]},"version":1})", firstLevel + "|letters"},
        {"Campaign.playlist.json", kFirst, R"({"letters":"OWN","words":{"OWN":[0,2,1],"WON":[0,0,0]},"version":1})",
         firstLevel + "|crossing"},
        {"Campaign.playlist.json", R"("background":"meadow.svg")", R"("background":"../../../../etc/passwd")",
         "region 0 \"Sunny Meadow\"|background"},
        {"Campaign.playlist.json", R"("colorTheme":"ee4f2f",)", R"("colorTheme":"ee4f2f","gift":{"key":"gems","val":5},)",
         "region 0 \"Sunny Meadow\"|gift"},
        {"Campaign.playlist.json", R"("OWN":[0,2,1])", R"("OWN":[0,1e400,1])", "not valid JSON"},
        {"Daily.playlist.json", R"({"letters":"WHRTO")", R"({"letters":"WHRTA")", "region 0 \"January\", level 0|spellable"},
        {"corpus.txt", "", "", "no words"},
        {"corpus_bonus.txt", "", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "control character"},
        {"corpus.txt", "", "caf\xe9\nbar\n", "not UTF-8"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.to.substr(0, 60));
        // Declared before the game, so the changed content is in place when loading starts and is
        // removed only after the game has gone.
        BrokenAssets assets(c.file, c.from, c.to);
        Game g(freshDir("content"));
        g.driver->waitUntil("the load to fail", [&] { return !g.loading().Error().empty(); });
        // One more frame lets the loading screen show the error that was just set.
        g.driver->frame();
        EXPECT_FALSE(g.loading().Completed());
        const std::string shown = g.driver->text("CanvasMgr/Loading/Message");
        // The screen is checked only for the file name; the finer details are looked for in the
        // error text itself.
        EXPECT_NE(shown.find(c.file), std::string::npos) << shown;
        // Splits at each bar, so the first case looks for the level's description and "board-size"
        // separately, wherever they stand in the error.
        std::stringstream pieces(c.expect);
        for (std::string piece; std::getline(pieces, piece, '|');)
            EXPECT_NE(g.loading().Error().find(piece), std::string::npos) << g.loading().Error();
    }
}

// A packaged file that is not there stops the load naming it, also when it
// is a playlist read ahead while the screens were built.
TEST(ContentStart, AMissingFileStopsTheLoadNamingIt) {
    for (const char* file : {"Campaign.playlist.json", "Daily.playlist.json", "corpus_bonus.txt"}) {
        SCOPED_TRACE(file);
        // Used without BrokenAssets, nothing writes the named file back, so the game finds it
        // absent.
        apptest::PackagedCopy assets(file);
        Game g(freshDir("missing"));
        g.driver->waitUntil("the load to fail", [&] { return !g.loading().Error().empty(); });
        g.driver->frame();
        EXPECT_FALSE(g.loading().Completed());
        EXPECT_NE(g.driver->text("CanvasMgr/Loading/Message").find(file), std::string::npos);
        // This is the system's own wording for a file that does not exist, which tells this
        // failure apart from content that was read and refused.
        EXPECT_NE(g.loading().Error().find("No such file"), std::string::npos) << g.loading().Error();
    }
}
