#pragma once
// TutorialMgr — shows the tutorial's steps (Tutorial) when the game reports
// the moments they wait for, one at a time, and records in the account the
// steps the player has finished so they never show again.
//
//   mgr.Install({&world, &account});                 // the scene and the account
//   runner.start(mgr.InitializeAsync());             // reads "tutorials.json"
//   mgr.OnReady([](TutorialMgr& m) { m.CheckTrigger("onPuzzleLoaded", "Campaign0", {}); });
//
// Matching a moment (CheckTrigger), for each step in file order: a step done
// before ("tutorial." + id is true in the account) is skipped unless its id is
// the chain's next id. A matching "end" trigger ends the step if it is the
// one showing. A matching "start" trigger of a reqLock step counts only while
// its id is the next id; otherwise the step shows now, or is queued behind
// the one showing. A step with inputLock keeps its id as the next id when it
// ends, so the following step of the same id (reqLock) can start, and input
// stays locked between the two.
//
// The presentation follows the animator of "CanvasMgr" (its layer
// "Tutorial", whose states time the fades of the scene object "Tutorial"):
// "ShowTutorial" fades the tutorial in (then OnTutorialLoaded),
// "HideTutorial" fades it out (then OnTutorialUnloaded), which sets
// "UnloadTutorial" or, for an inputLock step, "UnloadTutorial_InputLocked"
// (the overlay then stays, clear, and keeps the pointer off the game).
//
// A file that cannot be read or parsed leaves the game without tutorials;
// the log line names the file and the step. A step whose object for the
// player to touch is missing is left out (it would hold the game behind its
// overlay); other missing parts of a step only show less.

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Ref.h"
#include "tutorial/Tutorial.h"

namespace engine {
class Animator;
class GameObject;
class Task;
class World;
} // namespace engine
namespace Pellix {
class AccountManager;
}

class TutorialMgr {
public:
    using Action = std::function<void(TutorialMgr&)>;

    // The fades' lengths (the "Tutorial" layer's states last as long).
    static constexpr double FADE_IN_SECONDS = 0.3, POP_SECONDS = 0.4, FADE_OUT_SECONDS = 0.3;

    struct Services {
        engine::World* world = nullptr;
        Pellix::AccountManager* account = nullptr;
    };

    TutorialMgr() = default;
    ~TutorialMgr();
    TutorialMgr(const TutorialMgr&) = delete;
    TutorialMgr& operator=(const TutorialMgr&) = delete;

    void Install(Services services);

    // Loads the steps once; the buffered actions then run in order.
    engine::Task InitializeAsync();
    // Runs `action` now when loaded, otherwise once loading has finished.
    void OnReady(Action action);
    void CheckTrigger(const std::string& triggerKey, const std::string& triggerVal, std::function<void()> completeCallback);
    // Ends the step showing.
    void End();
    // The back key: presses the panel's button when it shows one.
    void CloseTutorial();
    // The canvas's animation: the panel is fully in / fully out.
    void OnTutorialLoaded();
    void OnTutorialUnloaded();

    // ---- state ----
    // Where the tutorial's presentation stands: hidden, fading in, shown
    // (the step takes input), fading out, or locked (clear, but keeping the
    // pointer off the game until the chain's next step shows).
    enum class Presentation { Hidden, FadingIn, Shown, FadingOut, Locked };
    Presentation State() const { return _presentation; }
    bool Initialized() const { return _initialized; }
    const std::vector<Tutorial>& Tutorials() const { return _tutorials; }
    // The step being shown (also while it fades out), or nullptr.
    const Tutorial* Current() const { return _curTutorial; }
    // True while a step shows or waits to.
    bool Busy() const { return _curTutorial || !_queue.empty(); }
    size_t QueueSize() const { return _queue.size(); }
    const std::string& NextTutorialId() const { return _nextTutorialId; }
    // Why the file was not used ("" when it was, or has not been read yet).
    const std::string& LoadError() const { return _loadError; }

    // The packaged file's steps, or the error naming the file and the step.
    void LoadText(const std::string& text);

private:
    void StartTutorial(Tutorial& step);
    bool Done(const Tutorial& step) const;
    engine::Animator* CanvasAnimator();
    void Hook(engine::Animator& a);
    void Unhook();
    void Warn(const std::string& message) const;
    // The tutorial's scene as the fades leave it: shown or not, its opacity,
    // the panel's scale.
    void Present(bool active, float alpha, float panelScale);
    // The panel's button, when it shows.
    engine::GameObject* PanelButton() const;

    std::vector<Tutorial> _tutorials;
    std::deque<Tutorial*> _queue;
    Tutorial* _curTutorial = nullptr;
    std::string _nextTutorialId;
    bool _initialized = false;
    std::vector<Action> _bufferedActions;

    Services _services;
    std::string _loadError;
    engine::Ref<engine::Animator> _hooked;
    std::vector<int> _listeners;
    bool _loading = false;
    Presentation _presentation = Presentation::Hidden;
    bool _ending = false;  // the current step has ended and is fading out
};
