#pragma once
// BackButtonMgr — the device's back key (Escape on the desktop). In the frame
// the key goes down, the first of these that applies is carried out:
//   1. a popup is open: close the topmost one;
//   2. a panel covers the screen (CoveringPanel): close the last opened;
//   3. a toast is showing: dismiss it;
//   4. a tutorial step takes input: close it;
//   5. the puzzle screen takes input: a word being spelled is dropped (and
//      nothing else happens); on its results area press the play button,
//      otherwise press the header's home button;
//   6. the title screen takes input: ask whether to quit, and quit.
// A component of "PopupsCanvas".

#include "engine/scene/Component.h"

#include <functional>

namespace engine {
class GameObject;
}

class BackButtonMgr : public engine::Component {
public:
    static constexpr const char* TUTORIAL = "Tutorial";
    static constexpr const char* PUZZLE = "Puzzle";
    static constexpr const char* RESULTS_AREA = "ImageSafeScreen/PanelResultsArea";
    static constexpr const char* RESULTS_PLAY_BUTTON = "Body/ButtonLayout/PlayButtonLayout/PlayButton";
    static constexpr const char* HEADER_HOME_BUTTON = "ImageSafeScreen/PanelPlayArea/Header/Header_Left/Back/BackButton";
    static constexpr const char* TITLE_SCREEN = "TitleScreen";

    // What the key did (tests and diagnostics).
    enum class Action {
        None,
        ClosedPopup,
        ClosedPanel,
        DismissedToast,
        ClosedTutorial,
        CancelledWord,
        PressedPlay,
        PressedHome,
        AskedToQuit
    };

    // Closes the current tutorial step (the scene set-up hands it the
    // tutorial manager's); when empty the key only stops at the tutorial.
    std::function<void()> closeTutorial;
    // Ends the application; when empty, the engine's quit.
    std::function<void()> quitApplication;

    // The rules above, carried out now.
    Action OnBackPressed();
    Action LastAction() const { return _last; }

    // Active, fully shown, and not letting touches through (its fade group
    // and those above it block raycasts).
    static bool TakesInput(const engine::GameObject* object);

    const char* typeName() const override { return "BackButtonMgr"; }

protected:
    void update() override;

private:
    Action _last = Action::None;
};
