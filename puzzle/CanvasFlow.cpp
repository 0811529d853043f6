/*
 * Turns state changes of the main canvas animator into calls to the level manager, pointer-input
 * switches and a one-shot flag saying that results may appear. awake registers the listeners once
 * through hook, and from then on the animator drives everything. Two flags carry state between
 * listeners: _fromLoading lives from leaving "Loading" until the title has come in, and
 * _resultsReady is raised and lowered as screens pass until ConsumeResultsReady takes it. The
 * on-screen queries read the animator's current state directly and do not depend on the listeners.
 */
#include "puzzle/CanvasFlow.h"

#include "content/LevelMgr.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/anim/Animator.h"
#include "engine/scene/ui/CanvasGroup.h"
#include "puzzle/PuzzleServices.h"

namespace {
// Its address, together with `this`, identifies the subscription, which is how onDestroy can
// unsubscribe with an empty callback. The value itself is not used.
const char kPuzzleLoadTag = 0;
const char* const kPlayArea = "Puzzle/ImageSafeScreen/PanelPlayArea";
const char* const kResultsArea = "Puzzle/ImageSafeScreen/PanelResultsArea";
} // namespace

CanvasFlow* CanvasFlow::Find(engine::World& world) {
    engine::GameObject* p = world.find("Puzzle");
    return p ? p->getComponent<CanvasFlow>() : nullptr;
}

engine::Animator* CanvasFlow::CanvasAnimator() const {
    engine::GameObject* c = _canvas.get();
    if (!c) c = world().find("CanvasMgr");
    return c ? c->getComponent<engine::Animator>() : nullptr;
}

void CanvasFlow::awake() {
    _canvas = world().find("CanvasMgr");
    hook();
    PuzzleServices::Levels().OnPuzzleLoad.on(
        Pellix::EventBus<std::string>::Cb(this, &kPuzzleLoadTag, [this](const std::string& t) { onPuzzleLoad(t); }));
}

// Listeners are removed by the ids hook collected. The level manager is touched only while it is
// still installed, since services may go before this component does.
void CanvasFlow::onDestroy() {
    if (engine::Animator* a = CanvasAnimator())
        for (int id : _listeners) a->removeListener(id);
    _listeners.clear();
    if (PuzzleServices::Installed() && PuzzleServices::Get().levelMgr)
        PuzzleServices::Levels().OnPuzzleLoad.off(
            Pellix::EventBus<std::string>::Cb(this, &kPuzzleLoadTag, [](const std::string&) {}));
}

// Withdraws a permission left over from the title screen, which would otherwise let results appear
// over the puzzle now loading.
void CanvasFlow::onPuzzleLoad(const std::string&) { _resultsReady = false; }

void CanvasFlow::setScreenInput(const char* path, bool on) {
    engine::GameObject* c = _canvas.get();
    engine::GameObject* o = c ? c->find(path) : nullptr;
    if (!o) return;
    if (auto* g = o->getComponent<engine::CanvasGroup>()) {
        g->setBlocksRaycasts(on);
        g->setInteractable(on);
    }
}

void CanvasFlow::hook() {
    // A second pass would register every listener twice. The flag is set only once an animator is
    // found, so a failed attempt does not block a later one.
    if (_hooked) return;
    engine::Animator* a = CanvasAnimator();
    if (!a) return;
    _hooked = true;
    // The callbacks hold a Ref instead of `this` and check it, so one that fires after the
    // component is gone does nothing.
    engine::Ref<CanvasFlow> self(this);
    auto add = [&](int id) { _listeners.push_back(id); };
    add(a->onExit("Loading", [self] {
        if (CanvasFlow* f = self.get()) f->_fromLoading = true;
    }));
    add(a->onEnter("TitleIn", [self] {
        if (CanvasFlow* f = self.get()) {
            f->setScreenInput("TitleScreen", true);
            f->setScreenInput("Puzzle", false);
        }
    }));
    add(a->onFinished("TitleIn", [self] {
        CanvasFlow* f = self.get();
        if (!f) return;
        bool fromLoading = f->_fromLoading;
        // Cleared before the call, so only the title that follows "Loading" reports true; a later
        // return to the title reports false.
        f->_fromLoading = false;
        PuzzleServices::Levels().TitleScreenLoaded(fromLoading);
    }));
    add(a->onEnter("PuzzleIn", [self] {
        if (CanvasFlow* f = self.get()) {
            f->setScreenInput("TitleScreen", false);
            f->setScreenInput("Puzzle", true);
            f->setScreenInput(kPlayArea, true);
            f->setScreenInput(kResultsArea, false);
            // If a puzzle follows "Loading" directly, the next title must not count as coming from
            // loading.
            f->_fromLoading = false;
        }
    }));
    // Both panels lie under "Puzzle", so that root stays enabled and only the play area is shut
    // off.
    for (const char* results : {"ResultsFull", "ResultsPartial", "ResultsDaily"})
        add(a->onEnter(results, [self] {
            if (CanvasFlow* f = self.get()) {
                f->setScreenInput("TitleScreen", false);
                f->setScreenInput("Puzzle", true);
                f->setScreenInput(kPlayArea, false);
                f->setScreenInput(kResultsArea, true);
            }
        }));
    add(a->onFinished("PuzzleIn", [] { PuzzleServices::Levels().PuzzleLoaded(); }));
    add(a->onEnter("Puzzle", [self] {
        CanvasFlow* f = self.get();
        engine::Animator* an = f ? f->CanvasAnimator() : nullptr;
        // A puzzle on screen may be left for its results at any moment (an
        // unfinished daily); a finished one waits for its outro.
        if (f && an && !an->getBoolOrWarn("PuzzleComplete", false)) f->_resultsReady = true;
    }));
    add(a->onEnter("Title", [self] {
        // The daily results may be asked for from the title screen.
        if (CanvasFlow* f = self.get()) f->_resultsReady = true;
    }));
    // "Puzzle" may already have raised the flag; lowering it here until the state finishes keeps
    // results from cutting the outro short.
    add(a->onEnter("PuzzleDone", [self] {
        if (CanvasFlow* f = self.get()) f->_resultsReady = false;
    }));
    add(a->onFinished("PuzzleDone", [self] {
        if (CanvasFlow* f = self.get()) f->_resultsReady = true;
    }));
    add(a->onEnter("ResultsDone", [] { PuzzleServices::Levels().ResultsLoaded(); }));
}

bool CanvasFlow::ConsumeResultsReady() {
    if (!_resultsReady) return false;
    _resultsReady = false;
    return true;
}

bool CanvasFlow::PuzzleOnScreen() const {
    engine::Animator* a = CanvasAnimator();
    // Without an animator the puzzle counts as on screen, while the title and loading queries
    // answer false.
    if (!a) return true;
    const std::string& s = a->currentState();
    return s == "PuzzleIn" || s == "Puzzle";
}

bool CanvasFlow::LoadingOnScreen() const {
    engine::Animator* a = CanvasAnimator();
    return a && a->currentState() == "Loading";
}

bool CanvasFlow::TitleOnScreen() const {
    engine::Animator* a = CanvasAnimator();
    if (!a) return false;
    const std::string& s = a->currentState();
    return s == "TitleIn" || s == "Title";
}
