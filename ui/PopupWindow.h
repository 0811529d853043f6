#pragma once
// PopupWindow — the base of every modal window of the game. A popup is a copy
// of a template placed on the popup canvas ("PopupsCanvas") by PopupManager.
//
//   auto* popup = PopupManager::Find(world())->CreatePopup("SettingsPopup");
//   ...
//   popup->closePopup();   // plays the "PoppingOut" animation, then destroys it
//
// Initialize() counts the popup in PopupManager::PopupCount; destroying the
// popup's object (however it happens) counts it out again.

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "ui/ButtonBinding.h"

namespace engine {
class Animator;
class Canvas;
} // namespace engine

class PopupManager;

class PopupWindow : public engine::Component {
public:
    // The popup's animation controller, or none (then closing is immediate).
    engine::Ref<engine::Animator> popupAnimator;
    // A button that closes the popup (the "X"), when it has one.
    engine::Ref<engine::Button> closeButton;

    // Counts the popup, keeps its animator and puts the popup last (on top)
    // under the canvas, keeping its local layout.
    virtual void Initialize(engine::Canvas* parentCanvas);
    // Plays BUTTON_DOWN and the "PoppingOut" animation, whose end destroys
    // the popup; without an animator the popup is destroyed at once. A popup
    // that is already closing ignores further calls.
    virtual void closePopup();
    // Destroys the popup's object.
    virtual void actuallyClosePopup();

    bool IsClosing() const { return _closing; }
    bool IsInitialized() const { return _counted; }

    const char* typeName() const override { return "PopupWindow"; }

protected:
    // Bind the close button; derived popups that override them call these.
    void awake() override;
    void start() override;
    // The destroy step: counts the popup out. Derived popups that override
    // onDestroy call this one last.
    void onDestroy() override;

private:
    ButtonBinding _close;
    engine::Ref<PopupManager> _manager;  // the one that counted this popup
    bool _counted = false;
    bool _closing = false;
    int _outListener = 0;
};
