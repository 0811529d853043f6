// The level manager's screen flow: moving the one game screen between the
// title screen, a puzzle and its results by setting the parameters of the
// "CanvasMgr" animator, and telling the board and the wheel to load or leave
// a puzzle. The animation calls back (through the puzzle screen's
// CanvasFlow) when each screen has finished appearing.

#include "content/LevelMgr.h"

#include "account/AccountManager.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/anim/Animator.h"
#include "engine/scene/ui/CanvasGroup.h"
#include "engine/tasks/Task.h"
#include "engine/tasks/TaskRunner.h"
#include "puzzle/BoardMgr.h"
#include "puzzle/CanvasFlow.h"
#include "puzzle/InterfaceMgr.h"
#include "puzzle/PlayerProgression.h"
#include "puzzle/PuzzleServices.h"

namespace {

engine::World* world() { return engine::World::current(); }

engine::GameObject* canvasObject() {
    engine::World* w = world();
    return w ? w->find("CanvasMgr") : nullptr;
}

engine::Animator* canvasAnimator() {
    engine::GameObject* c = canvasObject();
    return c ? c->getComponent<engine::Animator>() : nullptr;
}

void setBool(const char* name, bool v) {
    if (auto* a = canvasAnimator()) a->setBoolOrWarn(name, v);
}
void setInt(const char* name, int v) {
    if (auto* a = canvasAnimator()) a->setIntOrWarn(name, v);
}
void setTrigger(const char* name) {
    if (auto* a = canvasAnimator()) a->setTriggerOrWarn(name);
}

template <class T>
T* component(const char* objectName) {
    engine::World* w = world();
    engine::GameObject* o = w ? w->find(objectName) : nullptr;
    return o ? o->getComponent<T>() : nullptr;
}

int campaignLevel() { return PuzzleServices::Progression().Campaign.CurrentLevel(); }

// Waits for the canvas to allow the results, then shows them.
engine::Task showResultsWhenAllowed(std::string puzzleType) {
    for (;;) {
        engine::World* w = world();
        CanvasFlow* flow = w ? CanvasFlow::Find(*w) : nullptr;
        if (flow && flow->ConsumeResultsReady()) break;
        co_await engine::nextFrame();
    }
    if (puzzleType == "Daily") {
        // The daily star slider's own results take over here once daily
        // rewards exist; until then the daily results panel shows.
        setTrigger("ShowResults_Daily");
    } else if (PuzzleServices::Progression().Campaign.firstAttempt) {
        setTrigger("ShowResults_Full");
    } else {
        setTrigger("ShowResults_Partial");
    }
}

} // namespace

void LevelMgr::LoadTitleScreen() {
    if (!_initialized) return;
    setBool("PuzzleComplete", false);
    setTrigger("LoadTitleScreen");
    if (engine::GameObject* c = canvasObject())
        if (engine::GameObject* daily = c->find("TitleScreen/ImageSafeScreen/GameLayout/Body/ButtonLayout/DailyButtonLayout"))
            daily->setActive(PuzzleServices::Account().GetValue<int>("progression.level", 0) > 13);
    OnLoadTitleScreen.fire(nullptr);
}

void LevelMgr::TitleScreenLoaded(bool isInit) {
    setInt("PuzzleType", -1);
    // The tournament buttons show pending event results here once live
    // events exist.
    OnTitleScreenLoaded.fire(isInit);
}

void LevelMgr::LoadPuzzle(const std::string& puzzleType) {
    setBool("PuzzleComplete", false);
    auto it = PUZZLE_TYPES.find(puzzleType);
    setInt("PuzzleType", it != PUZZLE_TYPES.end() ? it->second : -1);
    // No live event is ever active yet: not a tournament board.
    setBool("IsTournament", false);
    OnPuzzleLoad.fire(puzzleType);
    if (auto* board = component<BoardMgr>("Board")) board->LoadPuzzle(puzzleType);
    if (auto* wheel = component<InterfaceMgr>("Interface")) wheel->LoadPuzzle(puzzleType);
    setTrigger("LoadPuzzle");
}

void LevelMgr::PuzzleLoaded() {
    OnPuzzleLoaded.fire(campaignLevel());
    // The tutorial hears "onPuzzleLoaded" here once tutorials exist.
}

void LevelMgr::LoadResults(const std::string& puzzleType) {
    OnResultsLoad.fire(puzzleType);
    if (auto* board = component<BoardMgr>("Board")) board->LoadResults();
    if (auto* wheel = component<InterfaceMgr>("Interface")) wheel->LoadResults();
    if (engine::GameObject* c = canvasObject())
        c->tasks().start(showResultsWhenAllowed(puzzleType), "LevelMgr.LoadResults");
}

void LevelMgr::ResultsLoaded() {
    OnResultsLoaded.fire(campaignLevel());
    // The tournament buttons and the tutorial ("onResultsFinished") follow
    // here once they exist.
}

std::optional<std::string> LevelMgr::GetPuzzleType() const {
    auto* a = canvasAnimator();
    if (!a || !a->hasParameter("PuzzleType")) return std::nullopt;
    return GetPuzzleType(a->getInt("PuzzleType"));
}

const Level& LevelMgr::GetLevel(const std::string& playlist) const {
    BaseProgression* p = PuzzleServices::Progression().GetType(playlist);
    return GetLevel(playlist, p ? p->CurrentLevel() : 0);
}

const Region& LevelMgr::GetRegion(const std::string& playlist) const {
    BaseProgression* p = PuzzleServices::Progression().GetType(playlist);
    return GetRegion(playlist, p ? p->CurrentLevel() : 0);
}
