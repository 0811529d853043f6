#pragma once
// What the start-up tests share: a fresh folder, and the game as
// `tesra --headless` starts it on a data folder of its own, driven by the
// headless test driver.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "app/AppHost.h"
#include "app/GameApp.h"
#include "app/LoadingScreen.h"
#include "app/SceneSetup.h"
#include "app/Settings.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/anim/Animator.h"
#include "engine/storage/Storage.h"
#include "puzzle/CanvasFlow.h"
#include "puzzle/PuzzleServices.h"
#include "tests/support/Driver.h"
#include "tests/support/TempDir.h"

namespace apptest {

namespace fs = std::filesystem;

// A fresh folder, removed when the test binary ends (the game a test starts
// on it may outlive the statement that made it).
inline fs::path freshDir(const std::string& what) {
    static std::vector<std::unique_ptr<engine::testing::TempDir>> dirs;
    dirs.push_back(std::make_unique<engine::testing::TempDir>("app-" + what));
    return dirs.back()->path();
}

inline std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class Game {
public:
    explicit Game(const fs::path& data) {
        engine::Storage::setDataDir(data);
        Tesra::Settings::current().headless = true;
        driver = std::make_unique<engine::testing::Driver>();
        driver->setApp(&host);
        GameApp::Create();
        Tesra::BuildMainScene(driver->world());
    }
    ~Game() {
        driver.reset();
        PuzzleServices::Uninstall();
        engine::Storage::setDataDir({});
    }
    GameApp& app() { return *GameApp::Instance(); }
    std::string canvasState() {
        CanvasFlow* flow = CanvasFlow::Find(driver->world());
        return flow && flow->CanvasAnimator() ? flow->CanvasAnimator()->currentState() : std::string();
    }
    LoadingScreen& loading() { return driver->object("CanvasMgr/Loading").requireComponent<LoadingScreen>(); }
    // Runs frames until the loading screen has finished (the packaged files
    // load on worker threads), then the screen change that follows it.
    void load() {
        driver->waitUntil("the loading screen to complete", [this] { return loading().Completed(); });
        driver->seconds(2);
    }

    Tesra::AppHost host;
    std::unique_ptr<engine::testing::Driver> driver;
};

} // namespace apptest
