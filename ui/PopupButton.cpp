/*
 * Turns a click on the object's engine::Button into a popup made by the world's PopupManager,
 * keeps a reference to that popup, and then reports the press to TutorialMoments under the
 * object's name.
 */
#include "ui/TutorialMoments.h"
#include "ui/PopupButton.h"

#include "audio/content/Events.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/ui/Button.h"
#include "ui/PopupManager.h"
#include "ui/PopupWindow.h"

#include <stdexcept>

void PopupButton::bind() {
    _binding.bind(getComponent<engine::Button>(), [this] { onClicked(); });
}

void PopupButton::awake() { bind(); }
void PopupButton::start() { bind(); }

void PopupButton::onClicked() {
    Audio::Events::Play(Audio::Event::BUTTON_DOWN);
    PopupManager* pm = PopupManager::Find(world());
    // A missing manager throws after the sound has started, but before _last changes or the press
    // is reported.
    if (!pm) throw std::logic_error("PopupButton '" + gameObject().name() + "': no PopupManager on \"PopupsCanvas\"");
    _last = pm->CreatePopup(popupTemplate);
    TutorialMoments::Report("onButtonPressed", gameObject().name());
}

PopupWindow* PopupButton::LastPopup() const { return _last.get(); }
