// The home button of the puzzle header and of the results screen.

#include "GameScreens.h"

#include "engine/scene/anim/Animator.h"
#include "puzzle/HomeButton.h"

#include <fstream>
#include <sstream>

namespace uitest {
namespace {

class Home : public GameScreens {
protected:
    void SetUp() override {
        GameScreens::SetUp();
        show("TitleScreen", false);
        show("Puzzle", true);
        d().frame();
        levels().BeginPlaylistsLoad();
        levels().CompletePlaylistsLoad();
        levels().OnLoadTitleScreen.on(Pellix::EventBus<std::nullptr_t>::Cb(this, &kTitleTag, [this](const std::nullptr_t&) { ++titleLoads; }));
        levels().OnResultsLoad.on(Pellix::EventBus<std::string>::Cb(this, &kResultsTag, [this](const std::string& t) { resultsLoads.push_back(t); }));
        canvasAnim().onEnter("UIHidden", [this] { ++uiHidden; });
        canvasAnim().onEnter("BonusHidden", [this] { ++bonusHidden; });
    }
    // Clicks a home button with its screen shown the way the canvas shows it.
    void clickHome(bool fromResults) {
        d().seconds(0.6);  // the last screen change has played
        show("TitleScreen", false);
        show("Puzzle", true);
        show("Puzzle/ImageSafeScreen/PanelPlayArea", !fromResults);
        show("Puzzle/ImageSafeScreen/PanelResultsArea", fromResults);
        d().frame();
        d().click(fromResults ? results : header);
    }
    LevelMgr& levels() { return GameApp::Instance()->LevelMgr; }
    engine::Animator& canvasAnim() { return d().animator("CanvasMgr"); }
    const std::string header = "Puzzle/ImageSafeScreen/PanelPlayArea/Header/Header_Left/Back/BackButton";
    const std::string results = "Puzzle/ImageSafeScreen/PanelResultsArea/Body/HomeButton";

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
    int titleLoads = 0, uiHidden = 0, bonusHidden = 0;
    std::vector<std::string> resultsLoads;
};

TEST_F(Home, LeavingAnUnfinishedDailyShowsTheDailyResults) {
    levels().OnPuzzleLoad.fire("Daily");
    clickHome(false);
    EXPECT_EQ(resultsLoads, std::vector<std::string>{"Daily"});
    EXPECT_EQ(titleLoads, 0);
    // The canvas's own animation hides the play area and the bonus button.
    EXPECT_EQ(uiHidden, 1);
    EXPECT_EQ(bonusHidden, 1);
    EXPECT_EQ(telemetry("HomeButtonPressed"), 1);
    EXPECT_EQ(audio->started("button_down"), 1);
    // The puzzle type is forgotten: pressed again, the header goes home.
    clickHome(false);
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
        clickHome(c.fromResults);
        EXPECT_EQ(titleLoads, ++n) << (c.puzzleType ? c.puzzleType : "none") << " " << c.fromResults;
    }
    EXPECT_TRUE(resultsLoads.empty());
    EXPECT_EQ(uiHidden, 0);
    EXPECT_EQ(telemetry("HomeButtonPressed"), n);
}

} // namespace
} // namespace uitest
