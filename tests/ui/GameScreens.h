#pragma once
// The game's own screens under the popup layer: the canvas of "main" with the
// title and puzzle screens of their layouts, and the UI installed on them.

#include "UiFixture.h"

#include "engine/scene/ui/CanvasGroup.h"

#include <fstream>
#include <sstream>
#include "puzzle/PuzzleComponents.h"
#include "ui/UiComponents.h"

namespace uitest {

class GameScreens : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        world().loadLayout("main");
        engine::GameObject& canvas = world().require("CanvasMgr");
        world().loadLayout("title", &canvas);
        world().loadLayout("puzzle", &canvas);
        world().require("CanvasMgr/Loading").setActive(false);
        installed = InstallPuzzle(world()) + InstallUi(world());
        d().frame();
    }
    // Shows one screen and lets touches through the other, as the canvas's
    // transitions leave them.
    void show(const char* screen, bool on) {
        auto& g = world().require(screen).requireComponent<engine::CanvasGroup>();
        g.setAlpha(on ? 1 : 0);
        g.setBlocksRaycasts(on);
        g.setInteractable(on);
    }
    void showTitle() {
        show("TitleScreen", true);
        show("Puzzle", false);
    }
    // The level manager with the packaged playlists, ready.
    void loadPlaylists() {
        auto packaged = [](const char* name) {
            std::ifstream in(fs::path(TESRA_ASSETS) / name);
            std::stringstream ss;
            ss << in.rdbuf();
            return ss.str();
        };
        LevelMgr& levels = GameApp::Instance()->LevelMgr;
        levels.BeginPlaylistsLoad();
        levels.LoadPlaylistText("Campaign", LevelMgr::CAMPAIGN_FILE, packaged(LevelMgr::CAMPAIGN_FILE), false, std::nullopt);
        levels.LoadPlaylistText("Daily", LevelMgr::DAILY_FILE, packaged(LevelMgr::DAILY_FILE), false, std::nullopt);
        levels.CompletePlaylistsLoad();
    }
    int installed = 0;
};

} // namespace uitest
