// The home button of the puzzle header and of the results screen.

#include "UiFixture.h"

#include "engine/scene/anim/Animator.h"
#include "engine/scene/anim/AnimatorController.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/Image.h"
#include "puzzle/HomeButton.h"
#include "puzzle/PuzzleComponents.h"

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

namespace uitest {
namespace {

class Home : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The canvas animator with the triggers the home button sets.
        engine::GameObject* canvas = world().create("CanvasMgr");
        canvas->addComponent<engine::Canvas>();
        canvas->addComponent<engine::Animator>().setController(engine::AnimatorController::parse(
            nlohmann::ordered_json::parse(R"({"parameters": {"HideUI": "trigger", "HideBonusButton": "trigger"},
                                              "states": {"Idle": {}}})"),
            "TestCanvas"));
        engine::GameObject* puzzle = canvas->createChild("Puzzle");
        engine::GameObject* safe = puzzle->createChild("ImageSafeScreen");
        engine::GameObject* header = safe->createChild("PanelPlayArea")->createChild("Header")->createChild("Header_Left");
        button(header->createChild("Back")->createChild("BackButton"), {100, 100});
        button(safe->createChild("PanelResultsArea")->createChild("HomeButton"), {300, 100});
        EXPECT_EQ(InstallPuzzle(world()), 2);
        d().frame();
        levels().BeginPlaylistsLoad();
        levels().CompletePlaylistsLoad();
        levels().OnLoadTitleScreen.on(Pellix::EventBus<std::nullptr_t>::Cb(this, &kTitleTag, [this](const std::nullptr_t&) { ++titleLoads; }));
        levels().OnResultsLoad.on(Pellix::EventBus<std::string>::Cb(this, &kResultsTag, [this](const std::string& t) { resultsLoads.push_back(t); }));
    }
    static void button(engine::GameObject* o, engine::Vec2 pos) {
        o->rect().setAnchor({0, 0});
        o->rect().anchoredPosition = pos;
        o->addComponent<engine::Image>();
        o->addComponent<engine::Button>();
    }
    LevelMgr& levels() { return GameApp::Instance()->LevelMgr; }
    engine::Animator& canvasAnim() { return d().animator("CanvasMgr"); }
    const std::string header = "CanvasMgr/Puzzle/ImageSafeScreen/PanelPlayArea/Header/Header_Left/Back/BackButton";
    const std::string results = "CanvasMgr/Puzzle/ImageSafeScreen/PanelResultsArea/HomeButton";

    // Telemetry events written so far with that name.
    int telemetry(const std::string& name) {
        GameApp::Instance()->LogStream().Flush();
        int n = 0;
        for (auto& e : fs::recursive_directory_iterator(dataDir)) {
            if (!e.is_regular_file()) continue;
            std::ifstream in(e.path());
            std::string line;
            while (std::getline(in, line)) n += line.find("\"msg\":\"" + name + "\"") != std::string::npos;
        }
        return n;
    }

    static constexpr char kTitleTag = 0, kResultsTag = 0;
    int titleLoads = 0;
    std::vector<std::string> resultsLoads;
};

TEST_F(Home, InstalledOnBothButtonsWithTheirPlace) {
    EXPECT_FALSE(d().object(header).requireComponent<HomeButton>().onResultsScreen);
    EXPECT_TRUE(d().object(results).requireComponent<HomeButton>().onResultsScreen);
}

TEST_F(Home, LeavingAnUnfinishedDailyShowsTheDailyResults) {
    levels().OnPuzzleLoad.fire("Daily");
    d().click(header);
    EXPECT_EQ(resultsLoads, std::vector<std::string>{"Daily"});
    EXPECT_EQ(titleLoads, 0);
    EXPECT_TRUE(canvasAnim().isTriggerSet("HideUI"));
    EXPECT_TRUE(canvasAnim().isTriggerSet("HideBonusButton"));
    EXPECT_EQ(telemetry("HomeButtonPressed"), 1);
    EXPECT_EQ(audio->started("button_down"), 1);
    // The puzzle type is forgotten: pressed again, the header goes home.
    d().click(header);
    EXPECT_EQ(titleLoads, 1);
}

TEST_F(Home, OtherwiseItGoesToTheTitleScreen) {
    struct Case {
        const char* puzzleType;  // nullptr: no puzzle load heard
        bool fromResults;
    };
    const Case cases[] = {{"Campaign", false}, {nullptr, false}, {"Daily", true}, {"Campaign", true}};
    int n = 0;
    for (const Case& c : cases) {
        if (c.puzzleType) levels().OnPuzzleLoad.fire(c.puzzleType);
        d().click(c.fromResults ? results : header);
        EXPECT_EQ(titleLoads, ++n) << (c.puzzleType ? c.puzzleType : "none") << " " << c.fromResults;
    }
    EXPECT_TRUE(resultsLoads.empty());
    EXPECT_FALSE(canvasAnim().isTriggerSet("HideUI"));
    EXPECT_EQ(telemetry("HomeButtonPressed"), n);
}

} // namespace
} // namespace uitest
