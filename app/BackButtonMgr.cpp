/*
 * Turns one press of the back key into at most one step back. Each frame update() asks the
 * engine's input whether the key went down and then runs OnBackPressed, which works from the
 * topmost layer to the lowest: popups, covering panels, toast, tutorial, puzzle, title. The first
 * layer that applies uses up the press through an early return, so the order of the blocks is the
 * priority. Screens are judged by TakesInput, and the outcome is kept in _last.
 */
#include "app/BackButtonMgr.h"

#include "puzzle/InterfaceMgr.h"
#include "puzzle/PlayButton.h"

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneWarnings.h"
#include "engine/scene/World.h"
#include "engine/scene/ui/CanvasGroup.h"
#include "puzzle/HomeButton.h"
#include "ui/CoveringPanel.h"
#include "ui/PopupManager.h"
#include "ui/PopupWindow.h"
#include "ui/ToastMgr.h"

namespace {

// The button at `path` under `from`; its absence is a scene warning.
engine::GameObject* expectButton(engine::GameObject& from, const char* path) {
    if (engine::GameObject* o = from.find(path)) return o;
    engine::sceneWarning("the back key finds no button at '" + from.path() + "/" + path + "'");
    return nullptr;
}

// A null object is passed over quietly, since expectButton has already warned about it; that lets
// the two calls be nested.
void pressHome(engine::GameObject* o) {
    if (!o) return;
    if (auto* h = o->getComponent<HomeButton>()) h->onClicked();
    else engine::sceneWarning("the back key's home button '" + o->path() + "' has no HomeButton");
}

void pressPlay(engine::GameObject* o) {
    if (!o) return;
    if (auto* p = o->getComponent<PlayButton>()) p->onClicked();
    else engine::sceneWarning("the back key's play button '" + o->path() + "' has no PlayButton");
}

} // namespace

bool BackButtonMgr::TakesInput(const engine::GameObject* o) {
    if (!o || o->destroyed() || !o->activeInHierarchy()) return false;
    // An alpha above 0.01 is enough, so a screen halfway through a fade at 0.5 already takes the
    // key, while one at 0 is skipped even if it is still active.
    return engine::inheritedBlocksRaycasts(*o) && engine::inheritedInteractable(*o) && engine::inheritedAlpha(*o) > 0.01f;
}

void BackButtonMgr::update() {
    engine::Engine* e = world().engine();
    if (e && e->input().backPressed()) OnBackPressed();
}

BackButtonMgr::Action BackButtonMgr::OnBackPressed() {
    _last = Action::None;
    PopupManager* pm = PopupManager::Find(world());
    if (pm && pm->PopupCount > 0) {
        // The press is used up even if no topmost popup is returned, so nothing beneath an open
        // popup reacts.
        if (PopupWindow* top = pm->TopmostPopup()) top->closePopup();
        return _last = Action::ClosedPopup;
    }
    if (CoveringPanel* panel = CoveringPanel::Topmost()) {
        panel->Close();
        return _last = Action::ClosedPanel;
    }
    ToastMgr* toasts = pm ? pm->GetToastMgr() : nullptr;
    if (toasts && toasts->IsToastActive()) {
        toasts->DismissToast();
        return _last = Action::DismissedToast;
    }
    engine::World& w = world();
    if (TakesInput(w.find(TUTORIAL))) {
        if (closeTutorial) closeTutorial();
        return _last = Action::ClosedTutorial;
    }
    if (engine::GameObject* puzzle = w.find(PUZZLE); TakesInput(puzzle)) {
        // A word being spelled, by drag or by keyboard, is dropped and the
        // puzzle stays.
        if (auto* wheel = w.findComponent<InterfaceMgr>(); wheel && wheel->CancelWord())
            return _last = Action::CancelledWord;
        engine::GameObject* results = puzzle->find(RESULTS_AREA);
        if (TakesInput(results)) {
            pressPlay(expectButton(*results, RESULTS_PLAY_BUTTON));
            return _last = Action::PressedPlay;
        }
        pressHome(expectButton(*puzzle, HEADER_HOME_BUTTON));
        return _last = Action::PressedHome;
    }
    if (TakesInput(w.find(TITLE_SCREEN))) {
        // The popup may outlive this component, so the callback holds a Ref and tests it when
        // called instead of keeping `this`.
        engine::Ref<BackButtonMgr> self(this);
        auto quit = [self] {
            BackButtonMgr* m = self.get();
            if (!m) return;
            if (m->quitApplication) m->quitApplication();
            else if (auto* e = m->world().engine()) e->quit();
        };
        // Without a popup manager the question cannot be shown, so the game quits at once; the
        // action reported is AskedToQuit either way.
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
