#pragma once
// DismissTutorialButton — the button on a tutorial step's panel ("Got it!"):
// a press plays BUTTON_DOWN and reports "onButtonPressed" with
// "DismissTutorialButton", which ends the steps that wait for it. Needs an
// engine::Button on the same object.

#include "engine/scene/Component.h"
#include "ui/ButtonBinding.h"

class DismissTutorialButton : public engine::Component {
public:
    void onClicked();
    const char* typeName() const override { return "DismissTutorialButton"; }

protected:
    void awake() override;

private:
    ButtonBinding _binding;
};
