/*
 * Ties the button on this object to onClicked when the component awakes; a press starts the sound,
 * then reports the moment.
 */
#include "tutorial/DismissTutorialButton.h"

#include "audio/content/Events.h"
#include "engine/scene/GameObject.h"
#include "ui/TutorialMoments.h"

void DismissTutorialButton::awake() {
    _binding.bind(gameObject().getComponent<engine::Button>(), [this] { onClicked(); });
}

void DismissTutorialButton::onClicked() {
    Audio::Events::Play(Audio::Event::BUTTON_DOWN);
    TutorialMoments::Report("onButtonPressed", "DismissTutorialButton");
}
