/*
 * Runs the tutorial steps one at a time, driven by the game's triggers on one side and the canvas
 * animator on the other. CheckTrigger starts or queues a step, StartTutorial asks the animator to
 * show it, and the listeners added in Hook fade the scene and call OnTutorialLoaded and
 * OnTutorialUnloaded when the states finish. End only begins the fade out; OnTutorialUnloaded
 * releases the step and starts the next in the queue. _curTutorial and _queue point into
 * _tutorials, so that vector must not change while Busy() is true.
 */
#include "tutorial/TutorialMgr.h"

#include <algorithm>
#include <cmath>

#include "account/AccountManager.h"
#include "audio/content/Events.h"
#include "core/Log.h"
#include "engine/net/WebClient.h"
#include "engine/net/WebRequest.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/anim/Animator.h"
#include "engine/scene/ui/CanvasGroup.h"
#include "engine/storage/Storage.h"
#include "engine/tasks/Task.h"
#include "tutorial/DismissTutorialButton.h"
#include "tutorial/TutorialFile.h"

namespace {
// Put before a step's id to form its account key: a step "swipe" is stored as "tutorial.swipe".
const char* const kDonePrefix = "tutorial.";
const char* const kClosedContext = "closedTutorial-";
} // namespace

// The animator's listeners capture this object, so they have to go before it does.
TutorialMgr::~TutorialMgr() { Unhook(); }

void TutorialMgr::Install(Services services) {
    // The listeners belong to the former world's animator; CanvasAnimator hooks the new one when
    // it is next used.
    Unhook();
    _services = services;
}

void TutorialMgr::Warn(const std::string& message) const { Pellix::Log::Warning(message); }

engine::Task TutorialMgr::InitializeAsync() {
    // A second call while the file is being read returns at once; use OnReady to wait for the
    // steps.
    if (_initialized || _loading) co_return;
    _loading = true;
    const auto path = engine::Storage::assetsDir() / TutorialFile::FILE_NAME;
    engine::WebResponse r = co_await engine::fetch(engine::WebRequest::get(engine::fileUrl(path)));
    _loading = false;
    if (_initialized) co_return;
    if (r.ok()) {
        LoadText(r.body);
    } else {
        _loadError = std::string(TutorialFile::FILE_NAME) + ": " + (r.error.empty() ? "cannot be read" : r.error);
        Warn(_loadError + "; the game goes on without tutorials");
        // A failed read counts as initialized too, so waiting actions still run, with no steps to
        // match.
        _initialized = true;
    }
    std::vector<Action> actions;
    // Actions run from a local list. _initialized is true by now, so an OnReady call made inside
    // one of them runs at once and does not join the buffer.
    actions.swap(_bufferedActions);
    for (Action& a : actions) a(*this);
}

void TutorialMgr::LoadText(const std::string& text) {
    try {
        _tutorials = TutorialFile::Parse(text);
        _loadError.clear();
    } catch (const TutorialFileError& e) {
        // Parse throws before the assignment happens, so steps from an earlier load would
        // otherwise remain.
        _tutorials.clear();
        _loadError = e.what();
        Warn(_loadError + "; the game goes on without tutorials");
    }
    _initialized = true;
}

void TutorialMgr::OnReady(Action action) {
    if (_initialized) action(*this);
    else _bufferedActions.push_back(std::move(action));
}

bool TutorialMgr::Done(const Tutorial& step) const {
    // Until the account is loaded no step counts as done, and End records none.
    if (!_services.account || !_services.account->IsLoaded()) return false;
    return _services.account->GetValue<bool>(kDonePrefix + step.id, false);
}

void TutorialMgr::CheckTrigger(const std::string& triggerKey, const std::string& triggerVal,
                               std::function<void()> completeCallback) {
    for (Tutorial& step : _tutorials) {
        // Steps of a chain share one id, so ending the first marks the id done for the rest as
        // well; only the match with _nextTutorialId lets the follower through.
        if (Done(step) && _nextTutorialId != step.id) continue;
        for (const TutorialTrigger& t : step.triggers) {
            if (!t.Matches(triggerKey, triggerVal)) continue;
            if (t.type == TutorialTrigger::Type::END) {
                // An end trigger for a step that is merely queued has no effect.
                if (_curTutorial == &step) End();
                continue;
            }
            if (step.reqLock && _nextTutorialId != step.id) continue;
            if (_curTutorial) {
                // Once in the queue is enough.
                if (std::find(_queue.begin(), _queue.end(), &step) == _queue.end()) _queue.push_back(&step);
            } else {
                StartTutorial(step);
            }
            // Kept for OnTutorialUnloaded to call after the fade out; a later matching start
            // replaces it.
            step.completeCallback = completeCallback;
        }
    }
}

void TutorialMgr::StartTutorial(Tutorial& step) {
    _curTutorial = &step;
    _ending = false;
    bool followable = true;
    if (_services.world) followable = step.Init(*_services.world, [this](const std::string& m) { Warn(m); });
    Audio::Events::Play(Audio::Event::TUTORIAL_VO, Audio::Params{}.Set("asset", step.message.vo));
    if (engine::Animator* a = CanvasAnimator()) {
        a->resetTrigger("UnloadTutorial");
        a->resetTrigger("UnloadTutorial_InputLocked");
        // An end asked for while nothing showed must not close this step.
        a->resetTrigger("HideTutorial");
        a->setTriggerOrWarn("ShowTutorial");
    }
    // The overlay would keep the player from what the step asks them to
    // touch: the step goes at once rather than stop the game.
    if (!followable) {
        Warn(step.source + ": left out, the player could not follow it");
        // ShowTutorial is already set, so the step leaves by the usual fade out. _ending keeps
        // OnTutorialLoaded from enabling it on the way.
        End();
    }
}

void TutorialMgr::OnTutorialLoaded() {
    // Input is enabled only after the fade in, and not at all if End came during it.
    if (_curTutorial && !_ending && _services.world) _curTutorial->Enable(*_services.world);
}

void TutorialMgr::End() {
    if (engine::Animator* a = CanvasAnimator()) a->setTriggerOrWarn("HideTutorial");
    Tutorial* step = _curTutorial;
    // A second End during the fade out must not disable or record the step again.
    if (!step || _ending) return;
    _ending = true;
    if (_services.world) step->Disable(*_services.world);
    if (!step->repeatable && _services.account && _services.account->IsLoaded())
        _services.account->SetValue(kDonePrefix + step->id, Pellix::Value(true), kClosedContext + step->id);
    // After an inputLock step "swipe" the next id is "swipe", which admits the reqLock step of
    // that id; after any other step it is empty.
    _nextTutorialId = step->inputLock ? step->id : std::string();
}

void TutorialMgr::OnTutorialUnloaded() {
    Tutorial* step = _curTutorial;
    if (engine::Animator* a = CanvasAnimator())
        a->setTriggerOrWarn(step && step->inputLock ? "UnloadTutorial_InputLocked" : "UnloadTutorial");
    if (!step) return;
    std::function<void()> done = std::move(step->completeCallback);
    // A moved-from std::function has no guaranteed state, so it is emptied by hand.
    step->completeCallback = nullptr;
    // _curTutorial is still set here, so a step triggered by the callback is queued and started
    // below, once this one has been destroyed.
    if (done) done();
    step->Destroy();
    _curTutorial = nullptr;
    _ending = false;
    if (!_queue.empty()) {
        Tutorial* next = _queue.front();
        _queue.pop_front();
        StartTutorial(*next);
    }
}

engine::GameObject* TutorialMgr::PanelButton() const {
    if (!_services.world) return nullptr;
    engine::GameObject* b = _services.world->find("Tutorial/Message/Button");
    return b && b->activeInHierarchy() ? b : nullptr;
}

void TutorialMgr::CloseTutorial() {
    if (!_curTutorial) return;
    if (engine::GameObject* b = PanelButton())
        if (auto* press = b->getComponent<DismissTutorialButton>()) press->onClicked();
}

engine::Animator* TutorialMgr::CanvasAnimator() {
    if (!_services.world) return nullptr;
    engine::GameObject* c = _services.world->find("CanvasMgr");
    engine::Animator* a = c ? c->getComponent<engine::Animator>() : nullptr;
    // Looking the animator up on each use means a replaced CanvasMgr gets its listeners the first
    // time it is needed.
    if (a && a != _hooked.get()) Hook(*a);
    return a;
}

void TutorialMgr::Hook(engine::Animator& a) {
    Unhook();
    _hooked = engine::Ref<engine::Animator>(&a);
    // The layer's states time the tutorial's fades; the tutorial's scene
    // follows them.
    auto add = [this](int id) { _listeners.push_back(id); };
    add(a.onEnter("TutorialIn", [this] {
        _presentation = Presentation::FadingIn;
        Present(true, 0, 0.8f);
    }));
    add(a.onUpdate("TutorialIn", [this](double t) {
        const float f = static_cast<float>(std::min(1.0, t / FADE_IN_SECONDS));
        // The pop outlasts the fade: at 0.2 s alpha is about 0.89 and the scale 1.02, at 0.3 s
        // they are 1 and about 1.035, and at 0.4 s both are 1.
        const float g = static_cast<float>(std::min(1.0, t / POP_SECONDS));
        // Eased out; the panel overshoots a little and settles.
        const float alpha = 1 - (1 - f) * (1 - f);
        const float pop = 0.8f + 0.2f * g + 0.12f * std::sin(g * 3.14159265f);
        Present(true, alpha, pop);
    }));
    add(a.onFinished("TutorialIn", [this] { OnTutorialLoaded(); }));
    add(a.onEnter("TutorialShown", [this] {
        _presentation = Presentation::Shown;
        Present(true, 1, 1);
    }));
    add(a.onEnter("TutorialOut", [this] { _presentation = Presentation::FadingOut; }));
    add(a.onUpdate("TutorialOut", [this](double t) {
        // The fade starts slowly and speeds up: halfway, at 0.15 s, alpha is still 0.75.
        const float f = static_cast<float>(std::min(1.0, t / FADE_OUT_SECONDS));
        Present(true, 1 - f * f, 1);
    }));
    add(a.onFinished("TutorialOut", [this] { OnTutorialUnloaded(); }));
    add(a.onEnter("TutorialHidden", [this] {
        _presentation = Presentation::Hidden;
        Present(false, 0, 1);
    }));
    // Input stays locked behind the clear overlay until the chain goes on.
    add(a.onEnter("TutorialLocked", [this] {
        _presentation = Presentation::Locked;
        Present(true, 0, 1);
    }));
}

void TutorialMgr::Present(bool active, float alpha, float panelScale) {
    if (!_services.world) return;
    engine::GameObject* root = _services.world->find("Tutorial");
    if (!root) return;
    if (root->activeSelf() != active) root->setActive(active);
    if (auto* g = root->getComponent<engine::CanvasGroup>()) g->setAlpha(alpha);
    if (engine::GameObject* panel = root->find("Message")) panel->rect().scale = {panelScale, panelScale};
}

void TutorialMgr::Unhook() {
    // If the animator is already gone there is nothing to remove from, and the ids are just
    // dropped.
    if (engine::Animator* a = _hooked.get())
        for (int id : _listeners) a->removeListener(id);
    _listeners.clear();
    _hooked.reset();
}
