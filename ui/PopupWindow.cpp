#include "ui/PopupWindow.h"

#include "audio/content/Events.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/anim/Animator.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/CanvasGroup.h"
#include "ui/PopupManager.h"

namespace {
constexpr const char* kPoppingOut = "PoppingOut";
}

void PopupWindow::awake() { _close.bind(closeButton.get(), [this] { closePopup(); }); }
void PopupWindow::start() { _close.bind(closeButton.get(), [this] { closePopup(); }); }

void PopupWindow::Initialize(engine::Canvas* parentCanvas) {
    if (!_counted) {
        _manager = PopupManager::Find(world());
        if (auto* pm = _manager.get()) pm->PopupCount += 1;
        _counted = true;
    }
    popupAnimator = getComponent<engine::Animator>();
    if (parentCanvas) gameObject().setParent(&parentCanvas->gameObject(), false);
    gameObject().setAsLastSibling();
    // The banner advertisement hides while a popup is open once ads are part
    // of the game.
}

void PopupWindow::closePopup() {
    if (_closing) return;
    _closing = true;
    Audio::Events::Play(Audio::Event::BUTTON_DOWN);
    // A closing popup takes no more presses.
    if (auto* group = getComponent<engine::CanvasGroup>()) group->setInteractable(false);
    engine::Animator* anim = popupAnimator.get();
    if (anim && anim->hasParameter(kPoppingOut)) {
        _outListener = anim->onFinished(kPoppingOut, [this] { actuallyClosePopup(); });
        anim->setTrigger(kPoppingOut);
    } else {
        actuallyClosePopup();
    }
}

void PopupWindow::actuallyClosePopup() {
    _closing = true;
    if (!gameObject().destroyed()) world().destroy(&gameObject());
}

void PopupWindow::onDestroy() {
    if (auto* anim = popupAnimator.get(); anim && _outListener) anim->removeListener(_outListener);
    _outListener = 0;
    if (!_counted) return;
    _counted = false;
    if (auto* pm = _manager.get()) {
        pm->PopupCount -= 1;
        if (pm->PopupCount < 0) pm->PopupCount = 0;
        // With the last popup gone the banner advertisement shows again, for
        // players who qualify, once ads are part of the game.
    }
}
