// The UI on the game's real title and puzzle screens.

#include "GameScreens.h"

#include "engine/scene/ui/Text.h"
#include "app/BackButtonMgr.h"
#include "ui/CoinFlightState.h"
#include "ui/FlyingGold.h"
#include "ui/GoldCounter.h"
#include "puzzle/HomeButton.h"
#include "ui/PopupButton.h"

namespace uitest {
namespace {

// Runs the installed UI on the packaged title and puzzle layouts that GameScreens loads. The two
// path prefixes reach into both screens, which stay loaded together, so a test first calls
// showTitle() to choose the one that takes touches. The tests then drive that screen through
// clicks, the back key and account changes, and let time pass for animations before reading the
// result.
const std::string kTitleHeader = "TitleScreen/ImageSafeScreen/GameLayout/Header/";
const std::string kPlayArea = "Puzzle/ImageSafeScreen/PanelPlayArea/";

TEST_F(GameScreens, TheInstallerFindsEveryButtonAndCounter) {
    // The sum of what InstallPuzzle and InstallUi returned in SetUp.
    EXPECT_EQ(installed, 5);
    EXPECT_FALSE(d().object(kPlayArea + "Header/Header_Left/Back/BackButton").requireComponent<HomeButton>().onResultsScreen);
    EXPECT_TRUE(d().object("Puzzle/ImageSafeScreen/PanelResultsArea/Body/HomeButton").requireComponent<HomeButton>().onResultsScreen);
    EXPECT_EQ(d().object(kTitleHeader + "SettingsButton").requireComponent<PopupButton>().popupTemplate, "SettingsPopup");
    EXPECT_NE(d().object(kTitleHeader + "ButtonShop/GoldText").getComponent<GoldCounter>(), nullptr);
    EXPECT_NE(d().object(kPlayArea + "Header/Header_Right/ButtonShop/GoldText").getComponent<GoldCounter>(), nullptr);
}

TEST_F(GameScreens, SettingsFromTheTitleAndBackOutOfIt) {
    showTitle();
    d().frame();
    d().click(kTitleHeader + "SettingsButton");
    d().seconds(0.4);
    EXPECT_EQ(pm().PopupCount, 1);
    d().back();
    d().seconds(0.3);
    EXPECT_EQ(pm().PopupCount, 0);
    // With nothing open, the key on the title screen asks whether to quit.
    d().back();
    EXPECT_EQ(d().object("PopupsCanvas").requireComponent<BackButtonMgr>().LastAction(),
              BackButtonMgr::Action::AskedToQuit);
}

TEST_F(GameScreens, CoinsFlyToTheShownScreensGoldCounter) {
    showTitle();
    account().SetValue("funds.gold", 300, nullptr);
    d().seconds(0.5);
    const std::string text = kTitleHeader + "ButtonShop/GoldText";
    EXPECT_EQ(d().text(text), "300");
    // No frame runs between the new balance and the spawn. One frame later the counter still reads
    // 300, and the 20 gold appears only once the coins have had time to land.
    account().SetValue("funds.gold", 320, nullptr);
    FlyingGold::Find(world())->SpawnCoins(20, FlyingGold::Vec3{270, 700, 0});
    d().frame();
    // Both screens have a gold counter, so comparing with the title's own icon shows that the
    // coins chose the visible one.
    engine::Vec2 target = d().object(kTitleHeader + "ButtonShop/GoldImage").rect().worldPosition();
    for (auto& c : d().object("FlyingGold").children()) {
        EXPECT_FLOAT_EQ(c->requireComponent<CoinFlightState>()._targetPos.x, target.x);
        EXPECT_FLOAT_EQ(c->requireComponent<CoinFlightState>()._targetPos.y, target.y);
    }
    EXPECT_EQ(d().text(text), "300");
    d().seconds(2.0);
    EXPECT_EQ(d().text(text), "320");
}

} // namespace
} // namespace uitest
