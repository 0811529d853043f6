#pragma once
// The whole game as `tesra --headless` starts it, on a data folder of its
// own, driven by the headless test driver; optionally with a tutorial file
// of the test's own in place of the packaged "tutorials.json" (the other
// packaged files stay as they are). Log lines are kept for the test.

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/AppHost.h"
#include "app/GameApp.h"
#include "app/LoadingScreen.h"
#include "app/SceneSetup.h"
#include "app/Settings.h"
#include "core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/anim/Animator.h"
#include "engine/scene/input/Input.h"
#include "engine/storage/Storage.h"
#include "puzzle/BoardMgr.h"
#include "puzzle/CanvasFlow.h"
#include "puzzle/InterfaceMgr.h"
#include "puzzle/Letter.h"
#include "puzzle/PuzzleServices.h"
#include "tests/support/AssetsOverride.h"
#include "tests/support/Driver.h"
#include "tests/support/TempDir.h"
#include "tutorial/TutorialMgr.h"

namespace tutorialtest {

namespace fs = std::filesystem;

constexpr const char* WHEEL = "Puzzle/ImageSafeScreen/PanelPlayArea/Interface/Wheel";
constexpr const char* HOME = "Puzzle/ImageSafeScreen/PanelPlayArea/Header/Header_Left/Back/BackButton";
constexpr const char* BOOK = "Puzzle/ImageSafeScreen/BonusWords";
constexpr const char* RESULTS_PLAY = "Puzzle/ImageSafeScreen/PanelResultsArea/Body/ButtonLayout/PlayButtonLayout/PlayButton";
constexpr const char* PANEL_TEXT = "Tutorial/Message/Text";
constexpr const char* PANEL_BUTTON = "Tutorial/Message/Button";

class Game {
public:
    explicit Game(const fs::path& data, std::optional<std::string> tutorials = std::nullopt) {
        if (tutorials) _assets = std::make_unique<engine::testing::AssetsOverride>("tutorials.json", *tutorials);
        _previousHook = Pellix::Log::setHook([this](Pellix::Log::Level, std::string_view m) { log.emplace_back(m); });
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
        Pellix::Log::setHook(_previousHook);
    }

    GameApp& app() { return *GameApp::Instance(); }
    TutorialMgr& tutorial() { return app().TutorialMgr; }
    engine::testing::Driver& d() { return *driver; }
    BoardMgr& board() { return driver->world().require("Board").requireComponent<BoardMgr>(); }
    InterfaceMgr& wheel() { return driver->world().require("Interface").requireComponent<InterfaceMgr>(); }
    std::string canvasState() {
        CanvasFlow* flow = CanvasFlow::Find(driver->world());
        return flow && flow->CanvasAnimator() ? flow->CanvasAnimator()->currentState() : std::string();
    }
    // Runs frames until the loading screen has finished and the first
    // screen has appeared.
    void load() {
        LoadingScreen& l = driver->object("CanvasMgr/Loading").requireComponent<LoadingScreen>();
        driver->waitUntil("the loading screen to complete", [&] { return l.Completed(); });
        driver->seconds(1.5);
    }
    void waitFor(const std::string& state) {
        driver->waitUntil("the canvas to show " + state, [&] { return canvasState() == state; });
    }
    // Runs frames until a step `id` shows and takes input (another than
    // `after`, when given).
    const Tutorial& waitForStep(const std::string& id, const Tutorial* after = nullptr) {
        driver->waitUntil("the tutorial step " + id + " to show", [&] {
            const Tutorial* t = tutorial().Current();
            return t && t != after && t->id == id && tutorial().State() == TutorialMgr::Presentation::Shown;
        });
        return *tutorial().Current();
    }
    // Runs frames until no step shows or waits to.
    void waitForNoStep() {
        driver->waitUntil("the tutorial to close", [&] { return !tutorial().Busy(); });
    }
    bool sawLog(const std::string& part) const {
        for (const auto& l : log)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    // Reference-space centres of the wheel's letters spelling `word`.
    std::vector<engine::Vec2> pathFor(const std::string& word) {
        std::vector<engine::Vec2> out;
        for (Letter* l : wheel().SlotsFor(word)) out.push_back(driver->centerOf(l->gameObject()));
        if (out.size() != word.size()) throw std::runtime_error("the wheel cannot spell " + word);
        return out;
    }
    // Drags across the word's letters and lets go; returns what the board
    // made of the word (its letters are then on their way to the tiles).
    BoardMgr::GUESS spell(const std::string& word) {
        driver->drag(pathFor(word));
        BoardMgr::GUESS result = wheel().LastResult();
        driver->seconds(0.1);
        return result;
    }
    // Types the word on the keyboard and presses Enter.
    BoardMgr::GUESS typeWord(const std::string& word) {
        driver->type(word);
        driver->input().keyDown(engine::Key::Enter);
        driver->frame();
        BoardMgr::GUESS result = wheel().LastResult();
        driver->seconds(0.1);
        return result;
    }

    std::vector<std::string> log;
    Tesra::AppHost host;
    std::unique_ptr<engine::testing::Driver> driver;

private:
    std::unique_ptr<engine::testing::AssetsOverride> _assets;
    Pellix::Log::Hook _previousHook;
};

} // namespace tutorialtest
