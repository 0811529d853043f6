/*
 * Pointer events only set the pressed and hover flags; update turns them into a state, eases the
 * stored tint towards that state's colour and passes it to the target graphic. The state is worked
 * out afresh on every call, so a widget made non-interactable in mid-press turns Disabled without
 * an event. onDisable resets flags and tint at once.
 */
#include "engine/scene/ui/Selectable.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/ui/CanvasGroup.h"
#include "engine/scene/ui/Graphic.h"
#include "engine/time/Time.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool Selectable::isInteractable() const { return _interactable && inheritedInteractable(gameObject()); }

void Selectable::setTargetGraphic(Graphic* g) {
    _target = g;
    _targetSet = true;
}

Graphic* Selectable::targetGraphic() const {
    // The flag tells a target set to null, which means no tinting, from one never set, which falls
    // back to the object's own graphic.
    if (_targetSet) return _target.get();
    return gameObject().getComponent<Graphic>();
}

Selectable::State Selectable::state() const {
    if (!isInteractable()) return State::Disabled;
    // A press that slides off the widget shows Hover, and Pressed again when the pointer returns.
    if (_pressed && _hover) return State::Pressed;
    if (_hover || _pressed) return State::Hover;
    return State::Normal;
}

void Selectable::onPointerDown(const PointerEvent&) {
    if (isInteractable()) _pressed = true;
}
void Selectable::onPointerUp(const PointerEvent&) { _pressed = false; }
void Selectable::onPointerEnter(const PointerEvent&) { _hover = true; }
void Selectable::onPointerExit(const PointerEvent&) { _hover = false; }

void Selectable::onDisable() {
    _pressed = _hover = false;
    if (Graphic* g = targetGraphic()) g->setStateTint(_tints.normal);
    _tint = _tints.normal;
}

void Selectable::update() {
    Graphic* g = targetGraphic();
    if (!g) return;
    Color want;
    switch (state()) {
    case State::Normal: want = _tints.normal; break;
    case State::Hover: want = _tints.hover; break;
    case State::Pressed: want = _tints.pressed; break;
    case State::Disabled: want = _tints.disabled; break;
    }
    // The first update takes the colour directly, so a widget that starts out disabled does not
    // fade into it.
    if (!_tintInit || _fade <= 0) {
        _tint = want;
        _tintInit = true;
    } else if (_tint != want) {
        // This is a share of the remaining distance: with a fade of 0.1, a 0.02 s frame covers 20%
        // of what is left.
        float t = std::min(1.0f, static_cast<float>(Time::unscaledDeltaTime) / _fade);
        _tint = Color::lerp(_tint, want, t);
        // Snap once close, so the tint settles exactly.
        if (std::abs(_tint.r - want.r) + std::abs(_tint.g - want.g) + std::abs(_tint.b - want.b) +
                std::abs(_tint.a - want.a) < 0.01f)
            _tint = want;
    }
    g->setStateTint(_tint);
}

} // namespace engine
