#pragma once
// PopupManager — the popup layer: a component of the scene object
// "PopupsCanvas" (assets/layouts/popups.json). It makes popups from their
// templates on its canvas, counts the popups that exist, and owns the way to
// the toast queue.
//
//   PopupManager::Find(world())->ShowConfirmCancelPopup({.title = "Quit", .body = "Leave the game?",
//                                                    .onConfirm = [] { ... }});
//   PopupManager::Find(world())->GetToastMgr()->ShowToast("NOTE pays 10 gold", "Bonus word!");
//
// Popups whose content is not part of the game yet (sale, membership offer,
// rate the game, social connect, rewarded video, ad sale, account conflict)
// have no entry point here until that content exists.

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "ui/ConfirmCancelPopup.h"

#include <string>
#include <vector>

namespace engine {
class Canvas;
class GameObject;
class World;
} // namespace engine

class PopupWindow;
class ToastMgr;

class PopupManager : public engine::Component {
public:
    // Used by the sale offer.
    static constexpr double POPUP_REFRESH_TIME_SECONDS = 14400.0;
    static constexpr const char* OBJECT_NAME = "PopupsCanvas";

    // The manager on "PopupsCanvas" in the world, or nullptr.
    static PopupManager* Find(const engine::World& world);

    // The template of the confirm/cancel popup (set on the scene object).
    std::string confirmCancelTemplate = "ConfirmCancelPopup";
    std::string storeTemplate = "StorePopup";
    std::string dailyRewardTemplate = "DailyRewardPopup";
    // The store's bundle pictures, by a store item's bundle image index
    // (small pile, big pile, small chest, big chest, remove ads).
    std::vector<std::string> bundleImages = {"art/icons/pile_small.svg", "art/icons/pile_big.svg", "art/icons/chest_small.svg",
                                             "art/icons/chest_big.svg", "art/icons/no_ads.svg"};
    // True while a daily reward popup exists (set by that popup).
    static inline bool DailyRewardPopupActive = false;

    PopupWindow* ShowStorePopup();
    // Nothing (nullptr) while a daily reward popup exists.
    PopupWindow* ShowDailyRewardPopup();

    // A copy of `cfg`'s popup, initialised on the popup canvas.
    ConfirmCancelPopup* ShowConfirmCancelPopup(ConfirmCancelPopup::Config cfg);

    // A copy of any popup template, initialised on the popup canvas. Throws
    // std::out_of_range for an unknown template and std::logic_error for a
    // template without a PopupWindow on its root.
    PopupWindow* CreatePopup(const std::string& templateName);

    ToastMgr* GetToastMgr();

    // The number of popups that exist now.
    int PopupCount = 0;

    // The canvas popups are placed on: this object's canvas, looked up on
    // first use and again whenever the cached one is gone.
    engine::Canvas* PopupCanvas();

    // The topmost popup on the canvas that is not closing yet, or nullptr.
    PopupWindow* TopmostPopup();

    const char* typeName() const override { return "PopupManager"; }

protected:
    void awake() override;

private:
    engine::Ref<ToastMgr> _toastMgr;
    engine::Ref<engine::Canvas> _popupCanvas;
};
