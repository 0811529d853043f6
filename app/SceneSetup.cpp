#include "app/SceneSetup.h"

#include "app/GameApp.h"
#include "app/LoadingScreen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "puzzle/PuzzleComponents.h"
#include "puzzle/PuzzleServices.h"
#include "ui/UiComponents.h"

namespace Tesra {

void BuildMainScene(engine::World& world) {
    GameApp* app = GameApp::Instance();
    if (!app) throw std::logic_error("BuildMainScene: the application object does not exist");

    PuzzleServices services;
    services.account = &app->Account();
    services.levelMgr = &app->LevelMgr;
    services.wordList = &app->WordListMgr;
    services.progression = &app->PlayerProgression;
    services.logStream = &app->LogStream();
    services.updateEvent = &app->updateEvent();
    services.clientVersion = app->CLIENT_VERSION();
    services.afterVictorySaved = [] {
        if (auto* a = GameApp::Instance()) a->issueReferralAward();
    };
    PuzzleServices::Install(std::move(services));

    RegisterPuzzleComponents();
    RegisterUiComponents();

    // The canvas with the loading screen, then the title and puzzle screens
    // under it, the loading screen back on top, and the popup and coin layers
    // above everything.
    world.loadScene("main");
    engine::GameObject& canvas = world.require("/CanvasMgr");
    world.loadLayout("title", &canvas);
    world.loadLayout("puzzle", &canvas);
    engine::GameObject& loading = world.require("/CanvasMgr/Loading");
    loading.setAsLastSibling();
    loading.addComponent<LoadingScreen>();
    world.loadLayout("popups");
    InstallUi(world);
}

} // namespace Tesra
