/*
 * Flips a flag on clicks while interactable and shows or hides one object to match it.
 */
#include "engine/scene/ui/Toggle.h"

#include "engine/scene/GameObject.h"

namespace engine {

void Toggle::setIsOn(bool on, bool notify) {
    if (_on == on) return;
    _on = on;
    // Done before the signal, so listeners find the graphic already switched.
    refreshGraphic();
    if (notify) onValueChanged.invoke(on);
}

void Toggle::refreshGraphic() {
    if (GameObject* g = _graphic.get()) g->setActive(_showWhenOff ? !_on : _on);
}

void Toggle::onPointerClick(const PointerEvent&) {
    if (isInteractable()) setIsOn(!_on);
}

} // namespace engine
