#pragma once
// An on/off switch: a click flips it; its graphic object (a check mark, or an
// "off" picture with showGraphicWhenOff) is shown according to the state.

#include "engine/scene/Ref.h"
#include "engine/scene/Signal.h"
#include "engine/scene/ui/Selectable.h"

namespace engine {

class GameObject;

class Toggle : public Selectable, public IPointerClickHandler {
public:
    bool isOn() const { return _on; }
    // Sets the state; onValueChanged fires when it changes and notify is set.
    void setIsOn(bool on, bool notify = true);
    GameObject* graphic() const { return _graphic.get(); }
    void setGraphic(GameObject* g, bool showWhenOff = false) {
        _graphic = g;
        _showWhenOff = showWhenOff;
        refreshGraphic();
    }
    Signal<bool> onValueChanged;

    void onPointerClick(const PointerEvent& e) override;
    const char* typeName() const override { return "Toggle"; }

protected:
    void awake() override { refreshGraphic(); }

private:
    void refreshGraphic();
    bool _on = false;
    bool _showWhenOff = false;
    Ref<GameObject> _graphic;
};

} // namespace engine
