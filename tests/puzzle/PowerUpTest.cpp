// The hint power-ups: prices, tokens, the counter, hidden buttons, the
// target mode and its cancel button, and what a use uncovers.

#include "tests/puzzle/PuzzleFixture.h"

#include <gtest/gtest.h>

#include "engine/scene/ui/Text.h"
#include "puzzle/PowerUpButton.h"

using namespace puzzletest;
using S = Tile::STATE;

namespace {

constexpr const char* P1 = "PowerUp1/PowerUp1Button";
constexpr const char* P2 = "PowerUp2/PowerUp2Button";
constexpr const char* P3 = "PowerUp3/PowerUp3Button";

// The two words share the T at row 0, column 2, so the board has 4 + 4 - 1 = 7 letters. The region
// holds the same level twice, which gives the first one a successor.
GameOptions withFunds(std::vector<std::pair<std::string, Pellix::Value>> funds) {
    GameOptions o;
    // LATE across, TALE down from its T: seven hidden letters.
    std::string level = LevelJson("LATE", {{"LATE", 0, 0, 0}, {"TALE", 0, 2, 1}});
    o.campaign = PlaylistJson({RegionJson("Meadow", {level, level})});
    // An empty daily text would make the fixture load the packaged playlist, so the small campaign
    // serves for both.
    o.daily = o.campaign;
    o.dictionary = "late\ntale\nteal\n";
    // The assignment replaces the fixture's own defaults, including its 210 gold. A key that a
    // test does not pass is therefore absent from the account, which is not the same as holding 0:
    // the counter test depends on that difference.
    o.accountDefaults = {{"progression.level", 0}};
    for (auto& f : funds) o.accountDefaults.push_back(f);
    return o;
}

// Starts a game with the given funds on the first campaign level and runs 0.8 seconds, so that a
// test begins with the board in place and its seven letters hidden.
struct Board {
    PuzzleGame g;
    explicit Board(std::vector<std::pair<std::string, Pellix::Value>> funds) : g(withFunds(std::move(funds))) {
        g.levels.LoadPuzzle("Campaign");
        g.settle(0.8);
    }
    PowerUpButton& button(const char* path) { return g.world().require(path).requireComponent<PowerUpButton>(); }
    // Counts the letters still hidden, so the number falls when a hint uncovers some.
    int open() { return static_cast<int>(g.board().OpenTiles().size()); }
    std::string text(const std::string& path) { return g.d().text(path); }
};

} // namespace

// A token is spent before gold: with three multi tips and 50 gold, the tips drop to 2 and the gold
// stays at 50. Without tokens the whole price must be there, so 99 gold buys nothing while 100
// gold is spent down to 0.
TEST(PowerUps, TokensFirstThenGoldThenTheStore) {
    struct Case {
        const char* what;
        const char* path;
        const char* key;
        int tokens;  // -1: no key
        int gold;
        bool pays;
        int tokensAfter, goldAfter, uncovered;
    } cases[] = {
        {"no tips, 99 gold: nothing is charged", P1, "funds.random_tip", 0, 99, false, 0, 99, 0},
        {"no tips, 100 gold: gold pays", P1, "funds.random_tip", 0, 100, true, 0, 0, 1},
        {"three multi tips: a token pays", P3, "funds.multi_tip", 3, 50, true, 2, 50, 5},
        {"no multi tips, 300 gold", P3, "funds.multi_tip", 0, 300, true, 0, 0, 5},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        Board b({{c.key, c.tokens}, {"funds.gold", c.gold}});
        int before = b.open();
        b.button(c.path).onClicked();
        EXPECT_EQ(b.g.getInt(c.key), c.tokensAfter);
        EXPECT_EQ(b.g.getInt("funds.gold"), c.goldAfter);
        // Read right after the click with no frame run between, so the letters must leave the
        // hidden set within onClicked itself. For a multi tip the count goes from 7 to 2.
        EXPECT_EQ(before - b.open(), c.uncovered);
        if (c.pays) {
            b.g.settle(1.5);
            EXPECT_EQ(b.g.board().GetSaveData()->savedTiles.size(), static_cast<size_t>(c.uncovered));
        }
    }
}

TEST(PowerUps, TheCounterShowsTokensThePriceOrNothing) {
    struct Case {
        const char* what;
        Pellix::Value tokens;  // null: the account has no such key
        bool shown, counter, cost;
        const char* counterText;
    } cases[] = {
        {"three", 3, true, true, false, "3"},
        {"ninety-nine", 99, true, true, false, "99"},
        {"one hundred and fifty", 150, true, true, false, "99+"},
        {"none left", 0, true, false, true, nullptr},
        {"no key", nullptr, false, false, false, nullptr},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, Pellix::Value>> funds{{"funds.gold", 0}};
        // A null case adds no entry at all. Storing 0 instead would show the button with its
        // price.
        if (!c.tokens.isNull()) funds.push_back({"funds.target_tip", c.tokens});
        Board b(funds);
        std::string root = std::string("Puzzle/ImageSafeScreen/PanelPlayArea/Interface/") + P2;
        EXPECT_EQ(b.g.d().activeSelf(root), c.shown);
        if (!c.shown) continue;
        EXPECT_EQ(b.g.d().activeSelf(root + "/Counter"), c.counter);
        EXPECT_EQ(b.g.d().activeSelf(root + "/Cost"), c.cost);
        if (c.counterText) {
            EXPECT_EQ(b.text(root + "/Counter/Text"), c.counterText);
        }
        if (c.cost) {
            // The price appears even though the account holds 0 gold and could not pay it.
            EXPECT_EQ(b.text(root + "/Cost/Text"), "200");
        }
    }
    // The button follows the account.
    Board b({{"funds.gold", 0}});
    std::string root = std::string("Puzzle/ImageSafeScreen/PanelPlayArea/Interface/") + P1;
    EXPECT_FALSE(b.g.d().activeSelf(root));
    // No frame is run before the checks, so the button has to react to the account change itself.
    b.g.set("funds.random_tip", 2);
    EXPECT_TRUE(b.g.d().activeSelf(root));
    EXPECT_EQ(b.text(root + "/Counter/Text"), "2");
}

// The tips run from 5 to 3 after two taps, to 2 after a tap on a shown tile, then to 1 and 0 after
// the mode is entered again. Gold stays at 0, so the last tip cannot be followed by a paid use.
TEST(PowerUps, TargetModeStaysOnUntilCancelledOrUnpaid) {
    Board b({{"funds.target_tip", 5}, {"funds.gold", 0}});
    BoardMgr& board = b.g.board();
    std::string tile = "Puzzle/ImageSafeScreen/PanelPlayArea/Board/TileMgr/Tile_";

    // A tap outside target mode does nothing.
    b.g.d().click(tile + "0_0");
    EXPECT_EQ(board.GetTile(0, 0).getState(), S::EMPTY);

    b.g.d().click(std::string("Puzzle/ImageSafeScreen/PanelPlayArea/Interface/") + P2);
    EXPECT_EQ(board.mode(), BoardMgr::MODE::POWER_UP_2);
    EXPECT_EQ(b.g.getInt("funds.target_tip"), 5) << "nothing is paid for entering target mode";
    // The panel is checked after a frame, whereas the board's mode is already set when the click
    // returns.
    b.g.d().frame();
    EXPECT_TRUE(b.g.d().active("TargetModePanel"));

    b.g.d().click(tile + "0_0");
    // Tile names give the row first: 1_2 is the A of TALE, one below the shared T.
    b.g.d().click(tile + "1_2");
    EXPECT_EQ(b.g.getInt("funds.target_tip"), 3);
    EXPECT_GE(board.GetTile(0, 0).getState(), S::REVEALED);
    EXPECT_GE(board.GetTile(1, 2).getState(), S::REVEALED);
    EXPECT_EQ(b.g.soundCount(Audio::Event::POWERUP_BOW), 2);
    b.g.settle(1.5);

    // A tile already shown is charged and pops again.
    b.g.d().click(tile + "0_0");
    EXPECT_EQ(b.g.getInt("funds.target_tip"), 2);
    b.g.d().frame();
    EXPECT_EQ(b.g.d().state(tile + "0_0"), "Pop");

    b.g.d().click("TargetModePanel/Banner/CancelButton");
    EXPECT_EQ(board.mode(), BoardMgr::MODE::NORMAL);
    EXPECT_EQ(b.g.getInt("funds.target_tip"), 2);
    b.g.d().frame();
    EXPECT_FALSE(b.g.d().active("TargetModePanel"));

    // The tap that uses the last tip (with no gold for another) ends the mode.
    b.g.d().click(std::string("Puzzle/ImageSafeScreen/PanelPlayArea/Interface/") + P2);
    b.g.d().click(tile + "0_0");
    // One tip is left here, so the mode must survive this tap and end on the next.
    EXPECT_EQ(board.mode(), BoardMgr::MODE::POWER_UP_2);
    b.g.d().click(tile + "0_0");
    EXPECT_EQ(b.g.getInt("funds.target_tip"), 0);
    EXPECT_EQ(board.mode(), BoardMgr::MODE::NORMAL);
    b.g.d().frame();
    EXPECT_FALSE(b.g.d().active("TargetModePanel"));
}

// A use costs one token however many letters it uncovers, even when it finds none.
TEST(PowerUps, HintsOnABoardWithFewOrNoHiddenLettersUncoverWhatThereIs) {
    Board b({{"funds.multi_tip", 2}, {"funds.random_tip", 1}, {"funds.gold", 0}});
    BoardMgr& board = b.g.board();
    board.RevealLetter(4, "random_tip");
    EXPECT_EQ(b.open(), 3);
    b.button(P3).onClicked();  // five asked for, three there
    EXPECT_EQ(b.open(), 0);
    EXPECT_EQ(b.g.getInt("funds.multi_tip"), 1);
    b.button(P1).onClicked();  // charged, uncovers nothing
    EXPECT_EQ(b.g.getInt("funds.random_tip"), 0);
    b.g.settle(4.0);
    EXPECT_TRUE(board.Completed()) << "the hints finished the board";
}
