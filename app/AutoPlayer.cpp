#include "app/AutoPlayer.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "app/GameApp.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/anim/Animator.h"
#include "engine/scene/input/Input.h"
#include "engine/tasks/TaskRunner.h"
#include "engine/time/Clock.h"
#include "engine/time/Time.h"
#include "puzzle/BoardMgr.h"
#include "puzzle/CanvasFlow.h"
#include "puzzle/InterfaceMgr.h"
#include "puzzle/Letter.h"
#include "puzzle/model/SaveData.h"
#include "puzzle/Tile.h"
#include "app/BackButtonMgr.h"

namespace {

bool canvasIn(engine::World& world, std::initializer_list<const char*> states) {
    CanvasFlow* flow = CanvasFlow::Find(world);
    engine::Animator* a = flow ? flow->CanvasAnimator() : nullptr;
    if (!a) return false;
    for (const char* s : states)
        if (a->isInState(s)) return true;
    return false;
}

// A wait for the game to reach a state, exhausted once its seconds have
// passed both on the wall clock (loading runs on worker threads and takes as
// long as the machine needs, however fast headless frames go) and in game
// time (so that slow frames do not cut an animation short).
class Patience {
public:
    explicit Patience(double seconds)
        : _seconds(seconds), _wallStart(engine::SystemClock().monotonic()), _gameStart(engine::Time::unscaledTime) {}
    bool exhausted() const {
        return engine::SystemClock().monotonic() - _wallStart > _seconds &&
               engine::Time::unscaledTime - _gameStart > _seconds;
    }

private:
    double _seconds, _wallStart, _gameStart;
};

constexpr const char* kTitlePlayButton = "TitleScreen/ImageSafeScreen/GameLayout/Body/ButtonLayout/PlayButton";
constexpr const char* kResultsPlayButton = "PanelResultsArea/Body/ButtonLayout/PlayButtonLayout/PlayButton";

} // namespace

engine::Input& AutoPlayer::input() {
    engine::Engine* e = world().engine();
    if (!e) throw std::logic_error("AutoPlayer: its world has no engine to play through");
    return e->input();
}

void AutoPlayer::start() { gameObject().tasks().start(Play(), "AutoPlayer.Play"); }

void AutoPlayer::Stop(const std::string& problem) {
    _problem = problem;
    if (!problem.empty()) std::fprintf(stderr, "autoplay: %s\n", problem.c_str());
    if (auto* e = world().engine()) e->quit();
}

engine::Task AutoPlayer::Play() {
    engine::World& w = world();
    while (_solved < levels) {
        Patience toShowPuzzle(patience);
        while (!canvasIn(w, {"Puzzle"})) {
            if (toShowPuzzle.exhausted()) {
                Stop("the puzzle screen did not appear");
                co_return;
            }
            // A returning player starts on the title screen: press Play there.
            if (canvasIn(w, {"Title"}) && BackButtonMgr::TakesInput(w.find("TitleScreen"))) {
                co_await PressObject(kTitlePlayButton);
                continue;
            }
            co_await engine::nextFrame();
        }
        BoardMgr* board = w.findComponent<BoardMgr>();
        if (!board) {
            Stop("no board in the scene");
            co_return;
        }
        // Spell every word that still has a hidden letter, in board order.
        for (const Word& word : board->GetLevelWords()) {
            auto tiles = board->TilesOf(word);
            bool hidden = std::any_of(tiles.begin(), tiles.end(),
                                      [](Tile* t) { return t->getState() == Tile::STATE::EMPTY; });
            if (!hidden) continue;
            co_await SpellWord(word.Text());
            co_await engine::waitSeconds(0.25);
        }
        Patience toComplete(patience);
        while (!board->Completed()) {
            if (toComplete.exhausted()) {
                Stop("the board did not complete after every word was spelled");
                co_return;
            }
            co_await engine::nextFrame();
        }
        ++_solved;
        {
            GameApp* app = GameApp::Instance();
            const int guesses = board->GetSaveData() ? board->GetSaveData()->guessCount : 0;
            const int levelNumber = app ? app->PlayerProgression.Campaign.PrevLevel + 1 : 0;
            std::printf("autoplay: level %d: %d words, %d guesses, brain power %d, gold %d (%d of %d)\n", levelNumber,
                        board->NumWords(), guesses, app ? app->Account().GetValue<int>("funds.brainpower", 0) : 0,
                        app ? app->Account().GetValue<int>("funds.gold", 0) : 0, _solved, levels);
            std::fflush(stdout);
        }
        if (_solved >= levels) break;
        Patience toFinishResults(patience);
        while (!canvasIn(w, {"ResultsDone"})) {
            if (toFinishResults.exhausted()) {
                Stop("the results screen did not finish");
                co_return;
            }
            co_await engine::nextFrame();
        }
        co_await engine::waitSeconds(0.3);
        co_await PressObject(kResultsPlayButton);
    }
    co_await engine::waitSeconds(1.0);
    Stop("");
}

engine::Task AutoPlayer::SpellWord(std::string word) {
    InterfaceMgr* wheel = world().findComponent<InterfaceMgr>();
    if (!wheel) {
        Stop("no letter wheel");
        co_return;
    }
    std::vector<engine::Vec2> points;
    for (Letter* l : wheel->SlotsFor(word)) points.push_back(l->gameObject().rect().worldPosition());
    if (points.empty()) {
        Stop("the wheel has no letter for " + word);
        co_return;
    }
    input().pointerDown(points.front());
    co_await engine::nextFrame();
    for (size_t i = 1; i < points.size(); ++i) co_await Drag(points[i - 1], points[i]);
    input().pointerUp(points.back());
    co_await engine::nextFrame();
}

engine::Task AutoPlayer::Drag(engine::Vec2 from, engine::Vec2 to) {
    constexpr int kSteps = 6;
    for (int s = 1; s <= kSteps; ++s) {
        input().pointerMove(engine::Vec2::lerp(from, to, static_cast<float>(s) / kSteps));
        co_await engine::nextFrame();
    }
}

engine::Task AutoPlayer::PressObject(std::string path) {
    engine::GameObject* o = world().find(path);
    if (!o || !o->activeInHierarchy()) {
        Stop("cannot find " + path + " to press");
        co_return;
    }
    engine::Vec2 at = o->rect().worldBounds().center();
    input().pointerDown(at);
    co_await engine::nextFrame();
    input().pointerUp(at);
    co_await engine::nextFrame();
}
