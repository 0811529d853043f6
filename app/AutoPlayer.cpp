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
#include "economy/AdScreens.h"
#include "economy/OfferPopups.h"
#include "ui/PopupManager.h"
#include "tutorial/Tutorial.h"
#include "tutorial/TutorialMgr.h"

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
// The popup that asks the player to sign in with a Tesra ID.
constexpr const char* kSignInInvitation = "SocialConnectPopup";
// Game seconds after which the results' Play button is pressed again while
// the results stay.
constexpr double kPressAgainSeconds = 2.0;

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
        double lastPress = engine::Time::unscaledTime;
        while (!canvasIn(w, {"Puzzle"})) {
            if (toShowPuzzle.exhausted()) {
                Stop("the puzzle screen did not appear");
                co_return;
            }
            co_await CloseAds();
            co_await FollowTutorial();
            if (!_problem.empty()) co_return;
            // A returning player starts on the title screen: press Play there.
            if (canvasIn(w, {"Title"}) && BackButtonMgr::TakesInput(w.find("TitleScreen"))) {
                co_await PressObject(kTitlePlayButton);
                continue;
            }
            // The results' Play button, when the press after the last level
            // did not happen or went unheard: after a daily puzzle the results
            // leave "ResultsDone" for the bonus gold and come back to it.
            if (canvasIn(w, {"ResultsDone"}) && engine::Time::unscaledTime - lastPress >= kPressAgainSeconds) {
                co_await PressObject(kResultsPlayButton);
                lastPress = engine::Time::unscaledTime;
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
            auto hidden = [&] {
                auto tiles = board->TilesOf(word);
                return std::any_of(tiles.begin(), tiles.end(), [](Tile* t) { return t->getState() == Tile::STATE::EMPTY; });
            };
            if (!hidden()) continue;
            // An ad or an offer may cover the board; a step may ask for this
            // word (or another) first.
            co_await CloseAds();
            co_await FollowTutorial();
            if (!_problem.empty()) co_return;
            if (!hidden()) continue;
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
        co_await FollowTutorial();
        if (!_problem.empty()) co_return;
        // Following a step there may have pressed the button already.
        if (canvasIn(w, {"ResultsDone"})) co_await PressObject(kResultsPlayButton);
        // The Play button may bring an interstitial, and its close an offer.
        co_await engine::waitSeconds(0.2);
        co_await CloseAds();
    }
    co_await engine::waitSeconds(1.0);
    Stop("");
}

engine::Task AutoPlayer::CloseAds() {
    for (;;) {
        // The ad is drawn above the popups: it goes first.
        if (engine::GameObject* ad = world().find("AdsCanvas/HouseAdScreen")) {
            auto* screen = ad->getComponent<HouseAdScreen>();
            if (screen && screen->Remaining() <= 0) {
                co_await PressObject("AdsCanvas/HouseAdScreen/CloseButton");
                co_await engine::waitSeconds(0.3);
            } else {
                co_await engine::nextFrame();
            }
            continue;
        }
        // An offer the game made on its own is declined, and so is its
        // invitation to sign in.
        PopupManager* pm = PopupManager::Find(world());
        PopupWindow* top = pm ? pm->TopmostPopup() : nullptr;
        if (!top || !top->closeButton ||
            !(dynamic_cast<SalePopupWindow*>(top) || dynamic_cast<BuySubscriptionPopupWindow*>(top) ||
              dynamic_cast<AdSalePopupWindow*>(top) || dynamic_cast<RateGamePopup*>(top) ||
              top->gameObject().name() == kSignInInvitation))
            co_return;
        co_await PressAt(top->closeButton->gameObject().rect().worldBounds().center());
        co_await engine::waitSeconds(0.5);
    }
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
    co_await PressAt(o->rect().worldBounds().center());
}

engine::Task AutoPlayer::PressAt(engine::Vec2 at) {
    input().pointerDown(at);
    co_await engine::nextFrame();
    input().pointerUp(at);
    co_await engine::nextFrame();
}

engine::Task AutoPlayer::FollowTutorial() {
    GameApp* app = GameApp::Instance();
    if (!app) co_return;
    ::TutorialMgr& tutorial = app->TutorialMgr;
    using Shows = ::TutorialMgr::Presentation;
    Patience toFollow(patience);
    // Until no step shows and, on a board still in play, input is free again
    // (a chain's next step may follow the last one's fade-out).
    auto waiting = [&] {
        BoardMgr* b = world().findComponent<BoardMgr>();
        const bool inPlay = b && b->BoardID() && !b->Completed();
        return tutorial.Current() || (inPlay && tutorial.State() != Shows::Hidden);
    };
    while (waiting()) {
        if (toFollow.exhausted()) {
            Stop("a tutorial step could not be followed");
            co_return;
        }
        // An ad that opened before the step covers it.
        co_await CloseAds();
        const Tutorial* step = tutorial.Current();
        if (!step || tutorial.State() != Shows::Shown) {
            co_await engine::nextFrame();
            continue;
        }
        const std::string guid = step->Guid();
        std::string word;
        for (const TutorialTrigger& t : step->triggers)
            if (t.key == "onWordGuessed" && t.val) word = *t.val;
        engine::GameObject* button = world().find("Tutorial/Message/Button");
        engine::GameObject* target = nullptr;
        for (const TutorialObjectInfo& info : step->objectInfo)
            if (engine::GameObject* o = info.enableInput ? world().find(info.path) : nullptr; o && o->activeInHierarchy()) {
                target = o;
                break;
            }
        BoardMgr* board = world().findComponent<BoardMgr>();
        if (button && button->activeInHierarchy()) {
            co_await PressObject("Tutorial/Message/Button");
        } else if (!word.empty()) {
            co_await SpellWord(word);
        } else if (target) {
            co_await PressAt(target->rect().worldBounds().center());
        } else if (std::vector<Tile*> open = board && step->tileType == "open" ? board->OpenTiles() : std::vector<Tile*>{};
                   !open.empty()) {
            co_await PressAt(open.front()->gameObject().rect().worldBounds().center());
        } else {
            Stop("a tutorial step asks for nothing the player can do");
            co_return;
        }
        if (!_problem.empty()) co_return;
        // The step goes, or another takes its place.
        while (tutorial.Current() && tutorial.Current()->Guid() == guid && tutorial.State() == Shows::Shown) {
            if (toFollow.exhausted()) {
                Stop("a tutorial step did not end when followed");
                co_return;
            }
            co_await engine::nextFrame();
        }
    }
}
