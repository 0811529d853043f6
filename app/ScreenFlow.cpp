#include "app/ScreenFlow.h"

#include "account/AccountManager.h"
#include "content/LevelMgr.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/anim/Animator.h"
#include "engine/tasks/Task.h"
#include "engine/tasks/TaskRunner.h"
#include "puzzle/BoardMgr.h"
#include "puzzle/CanvasFlow.h"
#include "puzzle/InterfaceMgr.h"
#include "puzzle/PlayerProgression.h"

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

// Waits for the canvas to allow the results, then shows them.
engine::Task showResultsWhenAllowed(PlayerProgression& progression, std::string puzzleType) {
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
    } else if (progression.Campaign.firstAttempt) {
        setTrigger("ShowResults_Full");
    } else {
        setTrigger("ShowResults_Partial");
    }
}

} // namespace

int ScreenFlow::campaignLevel() const { return _progression.Campaign.CurrentLevel(); }

void ScreenFlow::LoadTitleScreen(LevelMgr& levels) {
    setBool("PuzzleComplete", false);
    setTrigger("LoadTitleScreen");
    if (engine::GameObject* c = canvasObject())
        if (engine::GameObject* daily = c->find("TitleScreen/ImageSafeScreen/GameLayout/Body/ButtonLayout/DailyButtonLayout"))
            daily->setActive(_account.GetValue<int>("progression.level", 0) > 13);
    levels.OnLoadTitleScreen.fire(nullptr);
}

void ScreenFlow::TitleScreenLoaded(LevelMgr& levels, bool isInit) {
    setInt("PuzzleType", -1);
    // The tournament buttons show pending event results here once live
    // events exist.
    levels.OnTitleScreenLoaded.fire(isInit);
}

void ScreenFlow::LoadPuzzle(LevelMgr& levels, const std::string& puzzleType) {
    setBool("PuzzleComplete", false);
    auto it = LevelMgr::PUZZLE_TYPES.find(puzzleType);
    setInt("PuzzleType", it != LevelMgr::PUZZLE_TYPES.end() ? it->second : -1);
    // No live event is ever active yet: not a tournament board.
    setBool("IsTournament", false);
    levels.OnPuzzleLoad.fire(puzzleType);
    if (auto* board = component<BoardMgr>("Board")) board->LoadPuzzle(puzzleType);
    if (auto* wheel = component<InterfaceMgr>("Interface")) wheel->LoadPuzzle(puzzleType);
    setTrigger("LoadPuzzle");
}

void ScreenFlow::PuzzleLoaded(LevelMgr& levels) {
    levels.OnPuzzleLoaded.fire(campaignLevel());
    // The tutorial hears "onPuzzleLoaded" here once tutorials exist.
}

void ScreenFlow::LoadResults(LevelMgr& levels, const std::string& puzzleType) {
    levels.OnResultsLoad.fire(puzzleType);
    if (auto* board = component<BoardMgr>("Board")) board->LoadResults();
    if (auto* wheel = component<InterfaceMgr>("Interface")) wheel->LoadResults();
    if (engine::GameObject* c = canvasObject())
        c->tasks().start(showResultsWhenAllowed(_progression, puzzleType), "LevelMgr.LoadResults");
}

void ScreenFlow::ResultsLoaded(LevelMgr& levels) {
    levels.OnResultsLoaded.fire(campaignLevel());
    // The tournament buttons and the tutorial ("onResultsFinished") follow
    // here once they exist.
}

std::optional<int> ScreenFlow::PuzzleTypeNumber() const {
    auto* a = canvasAnimator();
    if (!a || !a->hasParameter("PuzzleType")) return std::nullopt;
    return a->getInt("PuzzleType");
}

int ScreenFlow::CurrentLevel(const std::string& playlist) const {
    BaseProgression* p = _progression.GetType(playlist);
    return p ? p->CurrentLevel() : 0;
}
