/*
 * Passes a pointer click on to onClick only while interactable.
 */
#include "engine/scene/ui/Button.h"

namespace engine {

void Button::onPointerClick(const PointerEvent&) {
    if (isInteractable()) onClick.invoke();
}

} // namespace engine
