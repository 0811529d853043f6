#pragma once
// SupportButton — the settings popup's help button: asks for help with the
// player's account summary (ContactSupport::Contact).

#include "engine/scene/Component.h"
#include "ui/ButtonBinding.h"

class SupportButton : public engine::Component {
public:
    void OnClicked();
    const char* typeName() const override { return "SupportButton"; }

protected:
    void awake() override;

private:
    ButtonBinding _binding;
};
