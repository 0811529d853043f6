/*
 * Drives the canvas animator through paired steps for the title, puzzle and results screens: a
 * load step begins the change and a loaded step follows once the screen has appeared. Load steps
 * fire the level manager's events and, for puzzles and results, pass the request to the board and
 * wheel. The loaded steps are given no puzzle type, so LoadPuzzle and LoadResults must run first
 * to store it. Scene objects are looked up by name at each use, and a missing one is skipped.
 */
#include "ui/TutorialMoments.h"
#include "app/ScreenFlow.h"

#include "account/AccountManager.h"
#include "content/LevelMgr.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/anim/Animator.h"
#include "engine/tasks/Task.h"
#include "engine/tasks/TaskRunner.h"
#include "events/EventButtonMgr.h"
#include "events/EventsManager.h"
#include "puzzle/BoardMgr.h"
#include "puzzle/StarSlider.h"
#include "puzzle/CanvasFlow.h"
#include "puzzle/InterfaceMgr.h"
#include "puzzle/PlayerProgression.h"

namespace {

engine::Animator* canvasAnimator(const engine::World& w) {
    engine::GameObject* c = w.find("CanvasMgr");
    return c ? c->getComponent<engine::Animator>() : nullptr;
}

void setBool(engine::World& w, const char* name, bool v) {
    if (auto* a = canvasAnimator(w)) a->setBoolOrWarn(name, v);
}
void setInt(engine::World& w, const char* name, int v) {
    if (auto* a = canvasAnimator(w)) a->setIntOrWarn(name, v);
}
void setTrigger(engine::World& w, const char* name) {
    if (auto* a = canvasAnimator(w)) a->setTriggerOrWarn(name);
}

template <class T>
T* component(engine::World& w, const char* objectName) {
    engine::GameObject* o = w.find(objectName);
    return o ? o->getComponent<T>() : nullptr;
}

// Waits for the canvas to allow the results, then shows them.
engine::Task showResultsWhenAllowed(engine::World& w, PlayerProgression& progression, std::string puzzleType) {
    // Checks once a frame and keeps waiting while there is no CanvasFlow. The puzzle type is taken
    // by value because this coroutine outlives the LoadResults call that starts it; the world and
    // progression are references and must stay alive until it ends.
    for (;;) {
        CanvasFlow* flow = CanvasFlow::Find(w);
        if (flow && flow->ConsumeResultsReady()) break;
        co_await engine::nextFrame();
    }
    // Only one route is taken. A daily without a star slider falls back to its own trigger, so its
    // results still appear. For the other types firstAttempt is read after the wait, so the value
    // at that moment picks full or partial results.
    if (puzzleType == "Daily") {
        // The star slider shows the results once its stars have settled.
        if (StarSlider* slider = StarSlider::Find(w)) slider->TriggerResults();
        else setTrigger(w, "ShowResults_Daily");
    } else if (progression.Campaign.firstAttempt) {
        setTrigger(w, "ShowResults_Full");
    } else {
        setTrigger(w, "ShowResults_Partial");
    }
}

} // namespace

int ScreenFlow::campaignLevel() const { return _progression.Campaign.CurrentLevel(); }

void ScreenFlow::LoadTitleScreen(LevelMgr& levels) {
    // Cleared before the trigger, so the completed state of the last puzzle does not carry into
    // the next screen.
    setBool(_world, "PuzzleComplete", false);
    setTrigger(_world, "LoadTitleScreen");
    // The daily button appears from level 14: a stored level of 13 fails the test and hides it, as
    // does an account with no stored level, which counts as 0.
    if (engine::GameObject* c = _world.find("CanvasMgr"))
        if (engine::GameObject* daily = c->find("TitleScreen/ImageSafeScreen/GameLayout/Body/ButtonLayout/DailyButtonLayout"))
            daily->setActive(_account.GetValue<int>("progression.level", 0) > 13);
    levels.OnLoadTitleScreen.fire(nullptr);
}

void ScreenFlow::TitleScreenLoaded(LevelMgr& levels, bool isInit) {
    // -1 stands for no puzzle; LoadPuzzle uses the same number for a type missing from
    // PUZZLE_TYPES.
    setInt(_world, "PuzzleType", -1);
    if (auto* buttons = component<EventButtonMgr>(_world, "TitleScreen/ImageSafeScreen/GameLayout/Body/TournamentButtonLayout"))
        buttons->TryShowResults("");
    levels.OnTitleScreenLoaded.fire(isInit);
}

std::string ScreenFlow::momentValue(const std::string& puzzleType) const {
    return puzzleType == "Campaign" ? puzzleType + std::to_string(campaignLevel()) : puzzleType;
}

void ScreenFlow::LoadPuzzle(LevelMgr& levels, const std::string& puzzleType) {
    // Kept for PuzzleLoaded, which reports this type to the tutorial.
    _puzzleType = puzzleType;
    setBool(_world, "PuzzleComplete", false);
    auto it = LevelMgr::PUZZLE_TYPES.find(puzzleType);
    setInt(_world, "PuzzleType", it != LevelMgr::PUZZLE_TYPES.end() ? it->second : -1);
    EventsManager* events = EventsManager::Current();
    // Without an events manager the puzzle counts as no tournament.
    setBool(_world, "IsTournament", events && events->HasActive(puzzleType));
    levels.OnPuzzleLoad.fire(puzzleType);
    if (auto* board = component<BoardMgr>(_world, "Board")) board->LoadPuzzle(puzzleType);
    if (auto* wheel = component<InterfaceMgr>(_world, "Interface")) wheel->LoadPuzzle(puzzleType);
    // The trigger comes last, so the animator parameters, the board and the wheel are already set
    // for the new puzzle when the transition starts.
    setTrigger(_world, "LoadPuzzle");
}

void ScreenFlow::PuzzleLoaded(LevelMgr& levels) {
    levels.OnPuzzleLoaded.fire(campaignLevel());
    TutorialMoments::Report("onPuzzleLoaded", momentValue(_puzzleType));
}

void ScreenFlow::LoadResults(LevelMgr& levels, const std::string& puzzleType) {
    _resultsType = puzzleType;
    levels.OnResultsLoad.fire(puzzleType);
    if (auto* board = component<BoardMgr>(_world, "Board")) board->LoadResults();
    if (auto* wheel = component<InterfaceMgr>(_world, "Interface")) wheel->LoadResults();
    // The task runs on the canvas object's own runner, so without a canvas no results are shown.
    if (engine::GameObject* c = _world.find("CanvasMgr"))
        c->tasks().start(showResultsWhenAllowed(_world, _progression, puzzleType), "LevelMgr.LoadResults");
}

void ScreenFlow::ResultsLoaded(LevelMgr& levels) {
    levels.OnResultsLoaded.fire(campaignLevel());
    if (auto* buttons = component<EventButtonMgr>(_world, "Puzzle/ImageSafeScreen/PanelResultsArea/Body/TournamentButtonLayout"))
        buttons->TryShowResults(_resultsType);
    // The daily's results count only for a completed puzzle.
    auto* a = canvasAnimator(_world);
    // A missing animator or parameter counts as not complete. An unfinished "Daily" therefore
    // reports nothing to the tutorial, while "Campaign" reports whatever this value is.
    const bool complete = a && a->hasParameter("PuzzleComplete") && a->getBool("PuzzleComplete");
    if (_resultsType != "Daily" || complete) TutorialMoments::Report("onResultsFinished", momentValue(_resultsType));
}

std::optional<int> ScreenFlow::PuzzleTypeNumber() const {
    auto* a = canvasAnimator(_world);
    // No value means the animator cannot tell, which differs from -1, the answer on the title
    // screen.
    if (!a || !a->hasParameter("PuzzleType")) return std::nullopt;
    return a->getInt("PuzzleType");
}

int ScreenFlow::CurrentLevel(const std::string& playlist) const {
    BaseProgression* p = _progression.GetType(playlist);
    // An unknown playlist reads as level 0, the same number as a playlist's first level.
    return p ? p->CurrentLevel() : 0;
}
