// The game as a player meets it, with the packaged playlists and word list:
// the title screen, levels played by dragging across the wheel, the results
// screen and its next button, a half-solved level left and restored after
// the game starts again, and the daily puzzle with its gem.

#include "tests/puzzle/PuzzleFixture.h"

#include <gtest/gtest.h>

#include <cctype>

#include "content/Level.h"

using namespace puzzletest;

namespace {

constexpr const char* kResults = "Puzzle/ImageSafeScreen/PanelResultsArea";

// Spells every word of the current board that is not found yet.
void solve(PuzzleGame& g) {
    std::vector<Word> words = g.board().GetLevelWords();
    for (const Word& w : words) {
        if (g.board().Completed()) break;
        bool open = false;
        for (Tile* t : g.board().TilesOf(w)) open = open || t->getState() == Tile::STATE::EMPTY;
        if (!open) continue;
        g.spell(w.Text());
        g.settle(0.2);
    }
}

} // namespace

TEST(Flow, TheFirstLevelsArePlayedByDraggingAndEndOnTheResults) {
    PuzzleGame g;  // the packaged content
    g.levels.LoadTitleScreen();
    g.settle(0.8);
    ASSERT_EQ(g.canvasState(), "Title");
    g.d().click("TitleScreen/ImageSafeScreen/GameLayout/Body/ButtonLayout/PlayButton");
    g.settle(0.8);
    ASSERT_EQ(g.canvasState(), "Puzzle");

    for (int level = 0; level < 3; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const Level& l = g.levels.GetLevel("Campaign", level);
        EXPECT_EQ(g.d().text("Puzzle/ImageSafeScreen/PanelPlayArea/Header/Header_Middle/Panel/Text"),
                  "LEVEL " + std::to_string(level + 1));
        solve(g);
        g.settle(6.0);
        EXPECT_EQ(g.canvasState(), "ResultsDone");
        EXPECT_EQ(g.getInt("progression.apex"), level + 1);
        EXPECT_EQ(g.d().text(std::string(kResults) + "/Body/Ribbon/Text"), "Level Complete!");
        EXPECT_EQ(g.d().text(std::string(kResults) + "/Body/BrainPower/Count"),
                  std::to_string(g.getInt("funds.brainpower")));
        EXPECT_EQ(g.getInt("funds.brainpower") > 0, true);
        EXPECT_FALSE(g.d().active(std::string(kResults) + "/Body/NextButton"));
        EXPECT_EQ(g.d().text(std::string(kResults) + "/Body/ButtonLayout/PlayButtonLayout/PlayButton"),
                  "Level " + std::to_string(level + 2));
        EXPECT_EQ(g.getString("progression.snapshot"), "progression.snapshot");
        (void)l;
        g.d().click(std::string(kResults) + "/Body/ButtonLayout/PlayButtonLayout/PlayButton");
        g.settle(0.8);
        ASSERT_EQ(g.canvasState(), "Puzzle");
    }
    EXPECT_GE(g.soundCount(Audio::Event::LEVEL_OUTRO), 3);
}

// The header names the level on the board until the next one loads: the
// victory moves the progression on while the solved board is still shown.
TEST(Flow, TheHeaderKeepsTheSolvedLevelUntilTheNextPuzzleLoads) {
    PuzzleGame g;
    g.levels.LoadPuzzle("Campaign");
    g.settle(0.8);
    const std::string header = "Puzzle/ImageSafeScreen/PanelPlayArea/Header/Header_Middle/Panel/Text";
    ASSERT_EQ(g.d().text(header), "LEVEL 1");
    solve(g);
    for (int f = 0; f < 360 && g.canvasState() != "ResultsDone"; ++f) {
        g.d().frame();
        ASSERT_EQ(g.d().text(header), "LEVEL 1") << "frame " << f << " in " << g.canvasState();
    }
    EXPECT_EQ(g.canvasState(), "ResultsDone");
    g.d().click(std::string(kResults) + "/Body/ButtonLayout/PlayButtonLayout/PlayButton");
    g.settle(0.8);
    EXPECT_EQ(g.d().text(header), "LEVEL 2");
}

// A first completion with bonus words keeps the bonus book for its gold;
// once the results are done it leaves, so it is not drawn over them.
TEST(Flow, TheBonusBookLeavesTheResultsOnceItsGoldIsShown) {
    PuzzleGame g;
    // A level whose wheel spells a three-letter dictionary word that its
    // board does not hold.
    std::string bonus;
    int level = 0;
    for (; level < 60 && bonus.empty(); ++level) {
        const Level& l = g.levels.GetLevel("Campaign", level);
        const std::string& letters = l.letters;
        for (size_t a = 0; a < letters.size() && bonus.empty(); ++a)
            for (size_t b = 0; b < letters.size() && bonus.empty(); ++b)
                for (size_t c = 0; c < letters.size() && bonus.empty(); ++c) {
                    if (a == b || b == c || a == c) continue;
                    std::string w{letters[a], letters[b], letters[c]};
                    for (char& ch : w) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                    bool onBoard = false;
                    for (auto& x : l.words) onBoard = onBoard || x.Text() == w;
                    if (!onBoard && g.words.IsValidWord(w)) bonus = w;
                }
    }
    ASSERT_FALSE(bonus.empty());
    g.set("progression.level", level - 1);
    g.set("progression.apex", level - 1);
    g.levels.LoadPuzzle("Campaign");
    g.settle(0.8);
    const std::string book = "Puzzle/ImageSafeScreen/BonusWords";
    g.spell(bonus);
    g.settle(0.5);
    solve(g);
    g.settle(1.0);
    EXPECT_TRUE(g.d().active(book)) << "kept while the results pay its gold";
    g.settle(6.0);
    ASSERT_EQ(g.canvasState(), "ResultsDone");
    g.settle(0.5);
    EXPECT_FALSE(g.d().active(book));
    // The next puzzle brings it back.
    g.d().click(std::string(kResults) + "/Body/ButtonLayout/PlayButtonLayout/PlayButton");
    g.settle(0.8);
    EXPECT_TRUE(g.d().active(book));
}

TEST(Flow, AHalfSolvedLevelComesBackAfterARestart) {
    GameOptions o;
    o.dataDir = FreshDataDir();
    std::vector<std::string> found;
    std::vector<std::string> bonus;
    std::vector<Tile::STATE> states;
    {
        PuzzleGame g(o);
        g.levels.LoadPuzzle("Campaign");
        g.settle(0.8);
        std::vector<Word> words = g.board().GetLevelWords();
        ASSERT_GE(words.size(), 2u);
        g.spell(words[0].Text());
        g.settle(1.0);
        // A bonus word: a dictionary word the wheel spells that the board has not.
        std::string letters = g.levels.GetLevel("Campaign").letters;
        for (const char* cand : {"TON", "NOT", "OWN", "NOW", "WON", "TOW", "TWO"}) {
            bool onBoard = false;
            for (auto& w : words) onBoard = onBoard || w.Text() == cand;
            if (!onBoard && g.words.IsValidWord(cand) && !g.slotsFor(cand).empty()) {
                g.spell(cand);
                break;
            }
        }
        g.settle(1.0);
        found = g.board().FoundWords();
        bonus = g.board().FoundBonusWords();
        auto [cols, rows] = g.board().BoardSize();
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) states.push_back(g.board().GetTile(r, c).getState());
        ASSERT_FALSE(g.board().Completed());
    }
    {
        PuzzleGame g(o);  // a new process on the same data folder
        g.levels.LoadPuzzle("Campaign");
        g.settle(0.8);
        EXPECT_EQ(g.board().FoundWords(), found);
        EXPECT_EQ(g.board().FoundBonusWords(), bonus);
        std::vector<Tile::STATE> now;
        auto [cols, rows] = g.board().BoardSize();
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) now.push_back(g.board().GetTile(r, c).getState());
        EXPECT_EQ(now, states);
        // And it can be finished.
        solve(g);
        g.settle(6.0);
        EXPECT_EQ(g.canvasState(), "ResultsDone");
        EXPECT_EQ(g.getInt("progression.level"), 1);
    }
    fs::remove_all(*o.dataDir);
}

TEST(Flow, TheDailyPuzzleCarriesItsGemAndEndsOnItsResults) {
    PuzzleGame g;
    g.set("progression.level", 20);
    g.set("progression.apex", 20);
    g.levels.LoadTitleScreen();
    g.settle(0.8);
    const std::string daily = "TitleScreen/ImageSafeScreen/GameLayout/Body/ButtonLayout/DailyButtonLayout/DailyButton";
    ASSERT_TRUE(g.d().active(daily));
    EXPECT_TRUE(g.d().activeSelf(daily + "/Badge"));
    g.d().click(daily);
    g.settle(0.8);
    ASSERT_EQ(g.canvasState(), "Puzzle");
    auto* data = dynamic_cast<DailySaveData*>(g.board().GetSaveData());
    ASSERT_NE(data, nullptr);
    ASSERT_GE(data->bonusWordIdx, 0);
    int gems = 0;
    for (Tile* t : g.board().GetBonusWordTiles()) gems += t->_isBonus;
    EXPECT_EQ(gems, 1);
    solve(g);
    g.settle(5.0);
    EXPECT_GE(data->numCollected, 1);
    EXPECT_EQ(g.canvasState(), "ResultsDone");
    EXPECT_EQ(g.d().text(std::string(kResults) + "/Body/Ribbon/Text"), "Daily Puzzle");
    EXPECT_FALSE(g.progression.Daily.IsAvailable());
    EXPECT_EQ(g.getString("progression.dailySnapshot"), "progression.dailySnapshot");
    EXPECT_EQ(g.getInt("progression.level"), 20) << "the campaign did not move";

    // Today's daily is done: the title's daily button shows its results.
    g.levels.LoadTitleScreen();
    g.settle(0.8);
    EXPECT_FALSE(g.d().activeSelf(daily + "/Badge"));
    g.d().click(daily);
    g.settle(1.5);
    EXPECT_EQ(g.canvasState(), "ResultsDone");
}
