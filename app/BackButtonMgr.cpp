#include "app/BackButtonMgr.h"

#include "puzzle/InterfaceMgr.h"

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/ui/Button.h"
#include "engine/scene/ui/CanvasGroup.h"
#include "puzzle/HomeButton.h"
#include "ui/PopupManager.h"
#include "ui/PopupWindow.h"
#include "ui/ToastMgr.h"

namespace {

bool press(engine::GameObject* o) {
    if (!o) return false;
    if (auto* b = o->getComponent<engine::Button>()) {
        b->click();
        return true;
    }
    if (auto* h = o->getComponent<HomeButton>()) {
        h->onClicked();
        return true;
    }
    return false;
}

// The puzzle header's home button: at its place in the header, or any home
// button of the play area.
engine::GameObject* headerHomeButton(engine::GameObject& puzzle) {
    if (auto* o = puzzle.find(BackButtonMgr::HEADER_HOME_BUTTON)) return o;
    if (auto* area = puzzle.find("ImageSafeScreen/PanelPlayArea"))
        if (auto* h = area->getComponentInChildren<HomeButton>()) return &h->gameObject();
    return nullptr;
}

// The results screen's way on: at its place in the results area, or the
// area's next-puzzle button.
engine::GameObject* resultsPlayButton(engine::GameObject& results) {
    if (auto* o = results.find(BackButtonMgr::RESULTS_PLAY_BUTTON)) return o;
    if (auto* o = results.find("Body/NextButton")) return o;
    return results.findInDescendants("PlayButton");
}

} // namespace

std::function<void()>& BackButtonMgr::CloseTutorial() {
    static std::function<void()> f;
    return f;
}

std::function<void()>& BackButtonMgr::QuitApplication() {
    static std::function<void()> f = [] {
        if (auto* e = engine::Engine::current()) e->quit();
    };
    return f;
}

bool BackButtonMgr::TakesInput(const engine::GameObject* o) {
    if (!o || o->destroyed() || !o->activeInHierarchy()) return false;
    return engine::inheritedBlocksRaycasts(*o) && engine::inheritedInteractable(*o) && engine::inheritedAlpha(*o) > 0.01f;
}

void BackButtonMgr::update() {
    engine::Engine* e = engine::Engine::current();
    if (e && e->input().backPressed()) OnBackPressed();
}

BackButtonMgr::Action BackButtonMgr::OnBackPressed() {
    _last = Action::None;
    PopupManager* pm = PopupManager::Current();
    if (pm && pm->PopupCount > 0) {
        if (PopupWindow* top = pm->TopmostPopup()) top->closePopup();
        return _last = Action::ClosedPopup;
    }
    ToastMgr* toasts = pm ? pm->GetToastMgr() : nullptr;
    if (toasts && toasts->IsToastActive()) {
        toasts->DismissToast();
        return _last = Action::DismissedToast;
    }
    engine::World& w = world();
    if (TakesInput(w.find(TUTORIAL))) {
        if (auto& close = CloseTutorial()) close();
        return _last = Action::ClosedTutorial;
    }
    if (engine::GameObject* puzzle = w.find(PUZZLE); TakesInput(puzzle)) {
        engine::GameObject* results = puzzle->find(RESULTS_AREA);
        if (TakesInput(results)) {
            press(resultsPlayButton(*results));
            return _last = Action::PressedPlay;
        }
        // Escape while letters are being typed on the wheel cancels the
        // spelling (the wheel does that); it does not also leave the puzzle.
        if (auto* wheel = w.findComponent<InterfaceMgr>(); wheel && wheel->InputStarted()) return _last;
        press(headerHomeButton(*puzzle));
        return _last = Action::PressedHome;
    }
    if (TakesInput(w.find(TITLE_SCREEN))) {
        auto quit = [] {
            if (auto& q = QuitApplication()) q();
        };
        if (pm) {
            ConfirmCancelPopup::Config cfg;
            cfg.title = "Leave Tesra?";
            cfg.body = "Your progress is saved.\nSee you soon!";
            cfg.onConfirm = quit;
            cfg.confirm = "Quit";
            cfg.cancel = "Stay";
            pm->ShowConfirmCancelPopup(std::move(cfg));
        } else {
            quit();
        }
        return _last = Action::AskedToQuit;
    }
    return _last;
}
