// A power-up the player cannot pay for opens the store; one they can pay for
// is paid and used.

#include "EconomyGame.h"

#include <gtest/gtest.h>

#include "puzzle/BoardMgr.h"

using econtest::EconomyGame;
using econtest::writePlayer;

namespace {

constexpr const char* P1 = "PowerUp1/PowerUp1Button";

// The price is 100 gold, so 99 falls one short and opens the store, while 150 leaves 50. Both
// halves compare with the number of open tiles counted before the first tap.
TEST(PowerUpStore, WithoutTokensAndGoldTheStoreOpensWithGoldThePowerUpWorks) {
    const auto data = apptest::freshDir("powerup");
    writePlayer(data, 2, 99);
    EconomyGame g(data);
    g.start();
    g.d().click(EconomyGame::TITLE_PLAY);
    g.waitFor("Puzzle");
    g.d().seconds(1);
    BoardMgr& board = g.d().world().require("Board").requireComponent<BoardMgr>();
    const size_t open = board.OpenTiles().size();

    g.d().click(P1);
    g.d().seconds(0.5);
    EXPECT_TRUE(g.d().exists(econtest::STORE));
    EXPECT_EQ(g.gold(), 99);
    // A refused tap must leave the board as it was, not just the gold.
    EXPECT_EQ(board.OpenTiles().size(), open);
    g.d().click(std::string(econtest::STORE) + "/Panel/CloseButton");
    g.d().seconds(0.5);
    EXPECT_FALSE(g.d().exists(econtest::STORE));

    g.account().SetValue("funds.gold", Pellix::Value(150), nullptr);
    g.d().click(P1);
    g.d().seconds(1);
    EXPECT_FALSE(g.d().exists(econtest::STORE));
    EXPECT_EQ(g.gold(), 50);
    // The subtraction is unsigned, so a board that gained open tiles would give a huge number and
    // fail too.
    EXPECT_EQ(open - board.OpenTiles().size(), 1u);
}

} // namespace
