#include "app/SceneSetup.h"

#include "app/BackButtonMgr.h"
#include "app/GameApp.h"
#include "app/LoadingScreen.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/layout/ComponentRegistry.h"
#include "economy/EconomyComponents.h"
#include "platform/SocialComponents.h"
#include "platform/PlatformComponents.h"
#include "events/EventsComponents.h"
#include "puzzle/PuzzleComponents.h"
#include "tutorial/TutorialComponents.h"
#include "ui/UiComponents.h"

namespace Tesra {

void RegisterGameComponents() {
    RegisterPuzzleComponents();
    RegisterUiComponents();
    RegisterTutorialComponents();
    RegisterEconomyComponents();
    RegisterSocialComponents();
    RegisterPlatformComponents();
    RegisterEventsComponents();
    static bool done = false;
    if (done) return;
    done = true;
    engine::ComponentRegistry::add("BackButtonMgr", [](engine::GameObject& o, engine::Props&, engine::BuildContext&) {
        auto& back = o.addComponent<BackButtonMgr>();
        back.closeTutorial = [] {
            if (GameApp* app = GameApp::Instance()) app->TutorialMgr.CloseTutorial();
        };
    });
}

void BuildMainScene(engine::World& world) {
    GameApp* app = GameApp::Instance();
    if (!app) throw std::logic_error("BuildMainScene: the application object does not exist");

    RegisterGameComponents();
    // The playlists and the word lists are read and parsed while the screens
    // are built.
    app->LevelMgr.PreloadPlaylists(app->gameObject().tasks());
    app->WordListMgr.Preload();

    // The canvas with the loading screen, then the title and puzzle screens
    // and the tutorial over them, the loading screen back on top, and the popup and coin layers
    // above everything.
    world.loadScene("main");
    engine::GameObject& canvas = world.require("/CanvasMgr");
    world.loadLayout("title", &canvas);
    world.loadLayout("puzzle", &canvas);
    world.loadLayout("tutorial", &canvas);
    engine::GameObject& loading = world.require("/CanvasMgr/Loading");
    loading.setAsLastSibling();
    loading.addComponent<LoadingScreen>();
    world.loadLayout("popups");
    world.loadLayout("economy");
    InstallSocial(world);
    world.loadLayout("events");
    InstallPuzzle(world);
    InstallUi(world);
    InstallEconomy(world);
}

} // namespace Tesra
