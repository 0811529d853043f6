#pragma once
// CanvasFlow — follows the main canvas's animation ("CanvasMgr") for the
// screen flow: calls the level manager back when the title screen, the
// puzzle or the results have finished appearing, holds the "results can be
// shown" signal, and lets only the screen on display take the pointer.
// A component of the "Puzzle" root (assets/layouts/puzzle.json).
//
// States of the "CanvasMgr" animator it listens to:
//   Loading → TitleIn → Title            (LevelMgr.TitleScreenLoaded)
//   … → PuzzleIn → Puzzle → PuzzleDone   (LevelMgr.PuzzleLoaded)
//   → ResultsFull → GiftBar → (OpenGift) → BonusGold → ResultsDone
//   → ResultsPartial → ResultsDone
//   → ResultsDaily → ResultsDone         (LevelMgr.ResultsLoaded)

#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class Animator;
class GameObject;
class World;
}

class CanvasFlow : public engine::Component {
public:
    // The one in the world, or nullptr.
    static CanvasFlow* Find(engine::World& world);

    // True once (then cleared) when the results may be shown.
    bool ConsumeResultsReady();
    bool ResultsReady() const { return _resultsReady; }
    // The puzzle screen is on display (appearing or shown).
    bool PuzzleOnScreen() const;
    // The title screen is on display.
    bool TitleOnScreen() const;
    // The loading screen is still up: no other screen has been shown yet.
    bool LoadingOnScreen() const;

    engine::Animator* CanvasAnimator() const;

    const char* typeName() const override { return "CanvasFlow"; }

protected:
    void awake() override;
    void onDestroy() override;

private:
    void hook();
    void setScreenInput(const char* path, bool on);
    void onPuzzleLoad(const std::string& puzzleType);

    engine::Ref<engine::GameObject> _canvas;
    std::vector<int> _listeners;
    bool _fromLoading = false;
    bool _resultsReady = false;
    bool _hooked = false;
};
