#pragma once
// PopupButton — a button that opens a popup: on a click it plays BUTTON_DOWN
// and puts a copy of its popup template on the popup canvas. Needs an
// engine::Button on the same object. Other buttons that open popups derive
// from it and override onClicked.

#include "engine/scene/Component.h"
#include "ui/ButtonBinding.h"

#include <string>

class PopupWindow;

class PopupButton : public engine::Component {
public:
    // The template of the popup it opens (set on the button object).
    std::string popupTemplate;

    virtual void onClicked();
    // The popup opened by the last click (while it exists).
    PopupWindow* LastPopup() const;

    const char* typeName() const override { return "PopupButton"; }

protected:
    void awake() override;
    void start() override;

private:
    void bind();
    ButtonBinding _binding;
    engine::Ref<PopupWindow> _last;
};
