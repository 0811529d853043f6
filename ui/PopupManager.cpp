/*
 * Makes popups by instantiating a template by name, checking that its root carries the expected
 * component and calling Initialize to place it on the popup canvas. The store and daily reward
 * popups go through CreatePopup, while the confirm/cancel popup repeats the same steps because its
 * Initialize also takes a config. The canvas and the toast manager are cached in Refs and looked
 * up again whenever those are empty.
 */
#include "ui/PopupManager.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/ui/Canvas.h"
#include "ui/PopupWindow.h"
#include "ui/ToastMgr.h"

#include <stdexcept>

PopupManager* PopupManager::Find(const engine::World& world) {
    engine::GameObject* o = world.find(OBJECT_NAME);
    return o ? o->getComponent<PopupManager>() : nullptr;
}

void PopupManager::awake() {
    if (engine::GameObject* o = world().find("ToastMgr")) _toastMgr = o->getComponent<ToastMgr>();
}

ToastMgr* PopupManager::GetToastMgr() {
    // Covers a ToastMgr that awake did not find; the result is still null when the world has none.
    if (!_toastMgr)
        if (engine::GameObject* o = world().find("ToastMgr")) _toastMgr = o->getComponent<ToastMgr>();
    return _toastMgr.get();
}

engine::Canvas* PopupManager::PopupCanvas() {
    if (!_popupCanvas) _popupCanvas = getComponent<engine::Canvas>();
    return _popupCanvas.get();
}

PopupWindow* PopupManager::CreatePopup(const std::string& templateName) {
    engine::GameObject* o = world().instantiate(templateName, nullptr);
    auto* popup = o->getComponent<PopupWindow>();
    if (!popup) {
        // The copy is already in the world, so it is destroyed before the throw; otherwise every
        // failed call would leave a stray object behind.
        world().destroy(o);
        throw std::logic_error("popup template '" + templateName + "' has no PopupWindow on its root");
    }
    popup->Initialize(PopupCanvas());
    return popup;
}

PopupWindow* PopupManager::ShowStorePopup() { return CreatePopup(storeTemplate); }

PopupWindow* PopupManager::ShowDailyRewardPopup() {
    if (DailyRewardPopupActive) return nullptr;
    return CreatePopup(dailyRewardTemplate);
}

ConfirmCancelPopup* PopupManager::ShowConfirmCancelPopup(ConfirmCancelPopup::Config cfg) {
    engine::GameObject* o = world().instantiate(confirmCancelTemplate, nullptr);
    auto* popup = o->getComponent<ConfirmCancelPopup>();
    if (!popup) {
        world().destroy(o);
        throw std::logic_error("popup template '" + confirmCancelTemplate + "' has no ConfirmCancelPopup on its root");
    }
    popup->Initialize(PopupCanvas(), std::move(cfg));
    return popup;
}

PopupWindow* PopupManager::TopmostPopup() {
    engine::Canvas* canvas = PopupCanvas();
    if (!canvas) return nullptr;
    engine::GameObject& holder = canvas->gameObject();
    // Walks back from the last child, because Initialize puts a new popup last. The index is
    // compared before it is decremented: 3 children give 2, 1, 0, and an empty canvas skips the
    // loop without the unsigned index being used after it wraps.
    for (size_t i = holder.childCount(); i-- > 0;) {
        engine::GameObject* child = holder.child(i);
        if (child->destroyed()) continue;
        if (auto* p = child->getComponent<PopupWindow>(); p && p->IsInitialized() && !p->IsClosing()) return p;
    }
    return nullptr;
}
