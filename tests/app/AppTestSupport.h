#pragma once
// What the app tests share: a fresh folder, a returning player's account, and
// the game as `tesra --headless` starts it on a data folder of its own,
// driven by the headless test driver; and what a player does with it: read
// the screen the canvas shows, spell on the wheel, wait for a screen.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>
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
#include "puzzle/InterfaceMgr.h"
#include "puzzle/Letter.h"
#include "puzzle/PuzzleServices.h"
#include "tests/support/AssetsOverride.h"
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

// A copy of the packaged content folder in force for the life of the object:
// every file linked in except `leftOut`, which the test puts in `dir` itself.
class PackagedCopy {
public:
    explicit PackagedCopy(const std::string& leftOut) : dir(freshDir("assets")) {
        for (const auto& e : fs::directory_iterator(engine::Storage::assetsDir()))
            if (e.path().filename() != leftOut) fs::create_symlink(fs::absolute(e.path()), dir / e.path().filename());
        _real = engine::Storage::assetsDir();
        engine::Storage::setAssetsDir(dir);
    }
    ~PackagedCopy() {
        engine::Storage::setAssetsDir({});
        fs::remove_all(dir);
    }
    PackagedCopy(const PackagedCopy&) = delete;
    PackagedCopy& operator=(const PackagedCopy&) = delete;
    // The packaged file itself.
    fs::path real(const std::string& name) const { return _real / name; }

    const fs::path dir;

private:
    fs::path _real;
};

// A returning player's account at a campaign level.
inline void writeAccount(const fs::path& data, int level, int apex) {
    std::ofstream(data / "Account") << R"({"_aid":"AAAAAAAAAAAAAAAAAAAAAA","_pid":"BBBBBBBBBBBBBBBBBBBBBB","_dob":1767225600,)"
                                    << R"("funds":{"gold":500},"progression":{"level":)" << level
                                    << R"(,"apex":)" << apex << "}}";
}

inline std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A loopback address where nothing answers.
inline constexpr const char* kNoServer = "http://127.0.0.1:1";

class Game {
public:
    static constexpr const char* RADIAL = "Puzzle/ImageSafeScreen/PanelPlayArea/Interface/Wheel/LettersMgr/Radial";
    static constexpr const char* HOME = "Puzzle/ImageSafeScreen/PanelPlayArea/Header/Header_Left/Back/BackButton";
    static constexpr const char* RESULTS = "Puzzle/ImageSafeScreen/PanelResultsArea";
    static constexpr const char* RESULTS_PLAY = "Puzzle/ImageSafeScreen/PanelResultsArea/Body/ButtonLayout/PlayButtonLayout/PlayButton";
    static constexpr const char* TITLE_PLAY = "TitleScreen/ImageSafeScreen/GameLayout/Body/ButtonLayout/PlayButton";

    // Tests of other things than the tutorial may start without its steps
    // (an empty "tutorials.json"); the tutorial's own tests play them.
    enum class Tutorials { Packaged, None };

    explicit Game(const fs::path& data, engine::testing::Driver::Options options = {},
                  Tutorials tutorials = Tutorials::Packaged) {
        if (tutorials == Tutorials::None) _noTutorials = std::make_unique<engine::testing::AssetsOverride>("tutorials.json", "[]");
        engine::Storage::setDataDir(data);
        Tesra::Settings::current().headless = true;
        // No test talks to a game server it did not start.
        if (Tesra::Settings::current().serverUrl == Tesra::Settings().serverUrl)
            Tesra::Settings::current().serverUrl = kNoServer;
        // No test sees an advertisement it did not ask for (app().HouseAds().SetMode()).
        Tesra::Settings::current().adsMode = "never";
        driver = std::make_unique<engine::testing::Driver>(options);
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

    engine::testing::Driver& d() { return *driver; }
    // Runs frames until the canvas shows `state`.
    void waitFor(const std::string& state) {
        driver->waitUntil("the canvas to show " + state, [&] { return canvasState() == state; });
    }
    InterfaceMgr& wheel() { return driver->world().require("Interface").requireComponent<InterfaceMgr>(); }

    // The reference-space centres of wheel letters spelling `word`.
    std::vector<engine::Vec2> pathFor(const std::string& word) {
        std::vector<std::string> slots;
        for (auto& c : driver->object(RADIAL).children())
            if (c->activeSelf() && c->getComponent<Letter>()) slots.push_back(std::string(RADIAL) + "/" + c->name());
        std::vector<bool> used(slots.size(), false);
        std::vector<engine::Vec2> out;
        for (char ch : word) {
            size_t i = 0;
            while (i < slots.size() &&
                   (used[i] || driver->object(slots[i]).requireComponent<Letter>().GetLetterType() != std::string(1, ch)))
                ++i;
            if (i == slots.size()) throw std::runtime_error("the wheel cannot spell " + word);
            used[i] = true;
            out.push_back(driver->centerOf(slots[i]));
        }
        return out;
    }
    // Drags across the word's letters and lets go.
    void spell(const std::string& word) {
        driver->drag(pathFor(word));
        driver->frame();
    }

    std::unique_ptr<engine::testing::AssetsOverride> _noTutorials;
    Tesra::AppHost host;
    std::unique_ptr<engine::testing::Driver> driver;
};

} // namespace apptest
