// The back key (Escape): one thing per press, in a fixed order of priority.

#include "GameScreens.h"

#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/CanvasGroup.h"
#include "app/BackButtonMgr.h"
#include "ui/ConfirmCancelPopup.h"

namespace uitest {
namespace {

using Action = BackButtonMgr::Action;

// The game's real title and puzzle screens; each screen's fade group decides
// whether it takes input. The tutorial has no screen of its own yet: a bare
// one stands in for it.
class BackKey : public GameScreens {
protected:
    void SetUp() override {
        GameScreens::SetUp();
        mgr().closeTutorial = [this] { ++tutorialCloses; };
        tutorial = world().create("Tutorial");
        tutorial->addComponent<engine::Canvas>();
        tutorial->addComponent<engine::CanvasGroup>();
        title = &world().require("TitleScreen");
        puzzle = &world().require("Puzzle");
        results = &world().require("Puzzle/ImageSafeScreen/PanelResultsArea");
        for (auto* s : {tutorial, title, puzzle, results}) setTakesInput(s, false);
        loadPlaylists();
        LevelMgr& levels = GameApp::Instance()->LevelMgr;
        // The results' play button loads the campaign; the header's home
        // button the title screen.
        levels.OnPuzzleLoad.on(Pellix::EventBus<std::string>::Cb(this, &kPlayTag, [this](const std::string& t) {
            playPresses += t == "Campaign";
        }));
        levels.OnLoadTitleScreen.on(
            Pellix::EventBus<std::nullptr_t>::Cb(this, &kHomeTag, [this](const std::nullptr_t&) { ++homePresses; }));
        d().frame();
    }
    // Shown and taking touches, or faded out and letting them through.
    static void setTakesInput(engine::GameObject* o, bool on) {
        auto& g = o->requireComponent<engine::CanvasGroup>();
        g.setAlpha(on ? 1 : 0);
        g.setBlocksRaycasts(on);
        g.setInteractable(true);
    }
    BackButtonMgr& mgr() { return d().object("PopupsCanvas").requireComponent<BackButtonMgr>(); }

    static constexpr char kPlayTag = 0, kHomeTag = 0;
    engine::GameObject *tutorial, *title, *puzzle, *results;
    int tutorialCloses = 0, playPresses = 0, homePresses = 0;
};

struct Case {
    const char* name;
    bool popup, toast, tutorial, puzzle, results, title;
    Action want;
};

// Failure messages show the case by its name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class BackKeyOrder : public BackKey, public ::testing::WithParamInterface<Case> {};

TEST_P(BackKeyOrder, TheFirstRuleThatAppliesIsCarriedOut) {
    const Case& c = GetParam();
    if (c.popup) pm().ShowConfirmCancelPopup({.title = "Popup", .body = "Body"});
    if (c.toast) toasts().ShowToast("A toast", "");
    setTakesInput(tutorial, c.tutorial);
    setTakesInput(puzzle, c.puzzle);
    setTakesInput(results, c.results);
    setTakesInput(title, c.title);
    d().seconds(0.6);  // popup and toast fully shown

    d().back();
    EXPECT_EQ(mgr().LastAction(), c.want);
    d().seconds(0.3);
    // Only the quit question is left open.
    EXPECT_EQ(pm().PopupCount, c.want == Action::AskedToQuit ? 1 : 0);
    // A toast is only touched when no popup is open.
    if (c.toast) {
        EXPECT_EQ(toasts().GetState() == ToastMgr::State::SLIDE_OUT, c.want == Action::DismissedToast);
    }
    EXPECT_EQ(tutorialCloses, c.want == Action::ClosedTutorial ? 1 : 0);
    EXPECT_EQ(playPresses, c.want == Action::PressedPlay ? 1 : 0);
    EXPECT_EQ(homePresses, c.want == Action::PressedHome ? 1 : 0);
    EXPECT_FALSE(d().engine().quitRequested());
}

INSTANTIATE_TEST_SUITE_P(
    Rules, BackKeyOrder,
    ::testing::Values(
        //    name                      popup toast tutor puzzle results title  action
        Case{"PopupBeforeToast", true, true, true, true, false, false, Action::ClosedPopup},
        Case{"ToastBeforeTutorial", false, true, true, true, false, false, Action::DismissedToast},
        Case{"TutorialBeforeScreen", false, false, true, true, true, false, Action::ClosedTutorial},
        Case{"ResultsPressPlay", false, false, false, true, true, false, Action::PressedPlay},
        Case{"PuzzlePressesHome", false, false, false, true, false, false, Action::PressedHome},
        Case{"TitleAsksToQuit", false, false, false, false, false, true, Action::AskedToQuit},
        Case{"NothingTakesInput", false, false, false, false, false, false, Action::None}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackKey, PopupsCloseTopmostFirstAndTheToastStays) {
    pm().ShowConfirmCancelPopup({.title = "Lower", .body = ""});
    pm().ShowConfirmCancelPopup({.title = "Upper", .body = ""});
    toasts().ShowToast("Stays", "");
    d().seconds(0.6);
    d().back();
    d().back();  // the upper one is leaving: the next press closes the lower one
    d().seconds(0.3);
    EXPECT_EQ(pm().PopupCount, 0);
    EXPECT_EQ(toasts().GetState(), ToastMgr::State::IDLE);
    d().back();
    EXPECT_EQ(toasts().GetState(), ToastMgr::State::SLIDE_OUT);
}

TEST_F(BackKey, QuittingFromTheTitleScreenAsksFirst) {
    setTakesInput(title, true);
    d().frame();
    d().back();
    ASSERT_EQ(pm().PopupCount, 1);
    d().seconds(0.4);
    // Staying closes the question and nothing else happens.
    d().click("PopupsCanvas/ConfirmCancelPopup/Panel/Buttons/CancelButton");
    d().seconds(0.3);
    EXPECT_EQ(pm().PopupCount, 0);
    EXPECT_FALSE(d().engine().quitRequested());
    // The back key on the question closes it as any popup.
    d().back();
    d().seconds(0.4);
    d().back();
    d().seconds(0.3);
    EXPECT_EQ(pm().PopupCount, 0);
    EXPECT_FALSE(d().engine().quitRequested());
    // Confirming ends the application through the engine.
    d().back();
    d().seconds(0.4);
    d().click("PopupsCanvas/ConfirmCancelPopup/Panel/Buttons/ConfirmButton");
    EXPECT_TRUE(d().engine().quitRequested());
}

} // namespace
} // namespace uitest
