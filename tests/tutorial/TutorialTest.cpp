// The tutorial on the real game: the packaged first-level steps, chains that
// cannot be entered in the middle, the back key, what a step keeps from the
// player, and broken tutorial files.

#include "tests/tutorial/TutorialGame.h"

#include <gtest/gtest.h>

#include "app/BackButtonMgr.h"
#include "tests/support/Artefacts.h"
#include "audio/content/Asset.h"
#include "tutorial/TutorialFile.h"
#include "tutorial/TutorialHand.h"

#include <sstream>
#include "ui/PopupManager.h"
#include "ui/ToastMgr.h"

namespace tutorialtest {
namespace {

std::vector<std::unique_ptr<engine::testing::TempDir>>& dirs() {
    static std::vector<std::unique_ptr<engine::testing::TempDir>> d;
    return d;
}
fs::path freshDir(const std::string& what) {
    dirs().push_back(std::make_unique<engine::testing::TempDir>("tutorial-" + what));
    return dirs().back()->path();
}

// Whether `o` is the object at `path` (below "CanvasMgr") or inside it.
bool isUnder(const engine::GameObject* o, const std::string& path) {
    for (; o; o = o->parent())
        if (o->path() == "CanvasMgr/" + path) return true;
    return false;
}

TEST(FirstLevel, TheHandTracesTheFirstWordThenTypingThenTheNextLevel) {
    const fs::path data = freshDir("first");
    Game g(data);
    g.load();
    g.waitFor("Puzzle");
    const Tutorial& swipe = g.waitForStep("swipe");
    EXPECT_EQ(g.d().text(PANEL_TEXT), "Swipe across the letters to spell OWN!");
    EXPECT_FALSE(g.d().active(PANEL_BUTTON));

    // The hand goes from O to W to N, where the wheel shows them.
    auto& hand = g.d().object("Tutorial/SwipeAnimation").requireComponent<TutorialHand>();
    std::vector<engine::Vec2> letters;
    for (Letter* l : g.wheel().SlotsFor("OWN")) letters.push_back(l->WorldCenter());
    ASSERT_EQ(hand.Points(), letters);
    EXPECT_EQ(hand.PathPoints().size(), 2u * 5u * 2u);  // five dashes per stretch, two stretches
    g.d().seconds(0.6);
    EXPECT_TRUE(g.d().active("Tutorial/SwipeAnimation/Hand"));
    EXPECT_EQ(hand.Step(), 0);
    g.d().screenshot(engine::testing::artefactDir("tutorial") / "tutorial_swipe.png");

    // Only the wheel takes the pointer: the home button and the book sit
    // under the overlay.
    EXPECT_TRUE(isUnder(g.d().hitAt(g.pathFor("OWN")[0]), WHEEL));
    EXPECT_THROW(g.d().click(HOME), std::runtime_error);
    EXPECT_THROW(g.d().click(BOOK), std::runtime_error);
    // Another word is not taken while the step asks for OWN.
    EXPECT_EQ(g.typeWord("WON"), BoardMgr::GUESS::NONE);
    EXPECT_EQ(g.tutorial().Current(), &swipe);

    // Touching the wheel hides the hand; swiping the word ends the step.
    g.d().pointerDown(g.pathFor("OWN")[0]);
    g.d().pointerMove(g.pathFor("OWN")[1]);
    EXPECT_TRUE(hand.Paused());
    EXPECT_FALSE(g.d().active("Tutorial/SwipeAnimation/Hand"));
    g.d().pointerMove(g.pathFor("OWN")[2]);
    g.d().pointerUp(g.pathFor("OWN")[2]);
    EXPECT_EQ(g.wheel().LastResult(), BoardMgr::GUESS::CORRECT_PUZZLE);
    EXPECT_TRUE(g.app().Account().GetValue<bool>("tutorial.swipe", false));

    // The chain goes on: typing, once the word has landed.
    const Tutorial& type = g.waitForStep("swipe", &swipe);
    EXPECT_NE(g.d().text(PANEL_TEXT).find("type"), std::string::npos);
    EXPECT_FALSE(hand.HasPoints());
    g.d().screenshot(engine::testing::artefactDir("tutorial") / "tutorial_type.png");
    EXPECT_EQ(g.typeWord("WON"), BoardMgr::GUESS::CORRECT_PUZZLE);

    // The board is done; its results end in the last step of the chain,
    // which points at the play button.
    g.waitForStep("swipe", &type);
    EXPECT_NE(g.d().text(PANEL_TEXT).find("next"), std::string::npos);
    g.d().screenshot(engine::testing::artefactDir("tutorial") / "tutorial_results.png");
    EXPECT_THROW(g.d().click(HOME), std::runtime_error);
    g.d().click(RESULTS_PLAY);
    g.waitForNoStep();
    g.waitFor("Puzzle");
    EXPECT_EQ(g.app().Account().GetValue<int>("progression.level", -1), 1);
    g.d().seconds(1);
    EXPECT_EQ(g.tutorial().Current(), nullptr);
    EXPECT_FALSE(g.d().active("Tutorial"));
}

TEST(FirstLevel, AStepSeenOnceNeverShowsAgainAfterARestart) {
    const fs::path data = freshDir("restart");
    {
        Game g(data);
        g.load();
        g.waitForStep("swipe");
        g.spell("OWN");
        g.d().seconds(0.5);
    }
    // The same level again, its OWN restored: no step, and the wheel is free.
    Game again(data);
    again.load();
    again.waitFor("Puzzle");
    again.d().seconds(2);
    EXPECT_EQ(again.tutorial().Current(), nullptr);
    EXPECT_FALSE(again.d().active("Tutorial"));
    EXPECT_EQ(again.board().FoundWords(), std::vector<std::string>{"OWN"});
    EXPECT_EQ(again.spell("WON"), BoardMgr::GUESS::CORRECT_PUZZLE);
    EXPECT_EQ(again.tutorial().Current(), nullptr);
}

// A chain of three steps whose first never starts: the others wait for it.
TEST(Chain, CannotBeEnteredInTheMiddle) {
    const std::string chain = R"([
      {"id": "c", "inputLock": true, "message": {"text": "one"},
       "triggers": [{"type": "start", "key": "onButtonShown", "val": "NoSuchButton"},
                    {"type": "end", "key": "onWordGuessed", "val": "OWN"}]},
      {"id": "c", "reqLock": true, "inputLock": true, "message": {"text": "two"},
       "triggers": [{"type": "start", "key": "onWordMatched", "val": "OWN"},
                    {"type": "end", "key": "onWordGuessed", "val": "WON"}]},
      {"id": "c", "reqLock": true, "message": {"text": "three"},
       "triggers": [{"type": "start", "key": "onWordMatched", "val": "WON"},
                    {"type": "end", "key": "onPuzzleLoaded", "val": null}]}
    ])";
    Game g(freshDir("chain"), chain);
    g.load();
    g.waitFor("Puzzle");
    EXPECT_EQ(g.tutorial().Tutorials().size(), 3u);
    EXPECT_EQ(g.spell("OWN"), BoardMgr::GUESS::CORRECT_PUZZLE);
    g.d().seconds(1);
    EXPECT_FALSE(g.tutorial().Busy());
    EXPECT_EQ(g.spell("WON"), BoardMgr::GUESS::CORRECT_PUZZLE);
    g.d().seconds(1);
    EXPECT_FALSE(g.tutorial().Busy());
    EXPECT_TRUE(g.app().Account().GetValue("tutorial.c").isNull());
    g.waitFor("ResultsDone");
}

TEST(BackKey, ClosesPopupThenToastThenTheStep) {
    const std::string note = R"([
      {"id": "note", "message": {"text": "Hello!", "prompt": "OK",
                                 "yObj": "Puzzle/ImageSafeScreen/PanelPlayArea/Board", "location": 1},
       "triggers": [{"type": "start", "key": "onPuzzleLoaded", "val": "Campaign0"},
                    {"type": "end", "key": "onButtonPressed", "val": "DismissTutorialButton"}]}
    ])";
    Game g(freshDir("back"), note);
    g.load();
    g.waitForStep("note");
    auto& back = g.d().object("PopupsCanvas").requireComponent<BackButtonMgr>();
    PopupManager* popups = PopupManager::Find(g.d().world());
    ASSERT_NE(popups, nullptr);
    popups->GetToastMgr()->ShowToast("A toast", "Toast");
    ASSERT_NE(popups->CreatePopup("SettingsPopup"), nullptr);
    g.d().seconds(0.6);

    using A = BackButtonMgr::Action;
    const std::vector<A> order{A::ClosedPopup, A::DismissedToast, A::ClosedTutorial};
    for (A want : order) {
        g.d().back();
        EXPECT_EQ(back.LastAction(), want);
        g.d().seconds(1.5);  // a toast leaves in a second
    }
    g.waitForNoStep();
    EXPECT_TRUE(g.app().Account().GetValue<bool>("tutorial.note", false));
    // With the step gone the key reaches the puzzle.
    g.d().seconds(0.5);
    g.d().back();
    EXPECT_EQ(back.LastAction(), A::PressedHome);
}

TEST(BackKey, LeavesAStepWithoutAButton) {
    Game g(freshDir("back-swipe"));
    g.load();
    const Tutorial& swipe = g.waitForStep("swipe");
    auto& back = g.d().object("PopupsCanvas").requireComponent<BackButtonMgr>();
    g.d().back();
    EXPECT_EQ(back.LastAction(), BackButtonMgr::Action::ClosedTutorial);
    g.d().seconds(1);
    EXPECT_EQ(g.tutorial().Current(), &swipe);
    EXPECT_EQ(g.canvasState(), "Puzzle");
}

struct BrokenFile {
    const char* name;
    std::string text;
    // In the log line, with the file's name.
    std::string names;
    // The file is kept (only the missing object is left out).
    bool keptSteps;
};

TEST(BrokenFiles, NameTheFileAndStepAndTheGamePlaysOn) {
    const std::vector<BrokenFile> cases{
        {"not JSON", "[{\"id\": \"a\",", "tutorials.json: not JSON", false},
        {"unknown trigger",
         R"([{"id": "a", "triggers": [{"type": "start", "key": "onPuzzleLoaded", "val": null}]},
             {"id": "b", "triggers": [{"type": "start", "key": "onLevelWon", "val": null}]}])",
         "tutorials.json: step 2 (\"b\"): trigger 1: unknown trigger \"onLevelWon\"", false},
        {"missing id", R"([{"triggers": [{"type": "start", "key": "onPuzzleLoaded", "val": null}]}])",
         "tutorials.json: step 1: no \"id\"", false},
        {"object that does not exist",
         R"([{"id": "ghost", "message": {"text": "Look here", "yObj": "Puzzle/ImageSafeScreen/PanelPlayArea/Board"},
              "objectInfo": [{"path": "Puzzle/NoSuchPanel/Button", "enableInput": true}],
              "triggers": [{"type": "start", "key": "onPuzzleLoaded", "val": "Campaign0"},
                           {"type": "end", "key": "onWordGuessed", "val": "OWN"}]}])",
         "tutorials.json: step 1 (\"ghost\"): no object at \"Puzzle/NoSuchPanel/Button\"", true},
    };
    for (const BrokenFile& c : cases) {
        SCOPED_TRACE(c.name);
        Game g(freshDir("broken"), c.text);
        g.load();
        g.waitFor("Puzzle");
        g.d().seconds(1);
        EXPECT_TRUE(g.sawLog(c.names)) << (g.log.empty() ? "" : g.log.back());
        EXPECT_EQ(g.tutorial().Tutorials().empty(), !c.keptSteps);
        if (c.keptSteps) {
            // The step asks to touch what is not there: it goes at once
            // instead of holding the wheel under its overlay.
            EXPECT_TRUE(g.sawLog("(\"ghost\"): left out"));
            g.waitForNoStep();
            EXPECT_TRUE(g.app().Account().GetValue<bool>("tutorial.ghost", false));
        }
        // The level plays to its end.
        EXPECT_EQ(g.spell("OWN"), BoardMgr::GUESS::CORRECT_PUZZLE);
        g.d().seconds(1);
        EXPECT_EQ(g.spell("WON"), BoardMgr::GUESS::CORRECT_PUZZLE);
        g.waitFor("ResultsDone");
    }
}

} // namespace
} // namespace tutorialtest

namespace tutorialtest {
namespace {

// Every packaged step speaks a line the game has.
TEST(PackagedSteps, EachHasAVoiceLineOfTheGame) {
    std::ifstream in(fs::path(TESRA_ASSETS) / "tutorials.json");
    std::stringstream text;
    text << in.rdbuf();
    const std::vector<Tutorial> steps = TutorialFile::Parse(text.str());
    ASSERT_FALSE(steps.empty());
    for (const Tutorial& s : steps) {
        EXPECT_FALSE(s.message.text.empty()) << s.source;
        EXPECT_TRUE(Audio::AssetFromName(s.message.vo).has_value()) << s.source << ": " << s.message.vo;
    }
}

} // namespace
} // namespace tutorialtest
