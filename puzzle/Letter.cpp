/*
 * Turns a press on the wheel into enter, exit and release signals. Letters reacts to the pointer
 * events by switching input on or off for the slots under "LettersMgr/Radial"; it sends no signals
 * itself. A slot's next update notices the change, tests the pointer against its own area and
 * compares the result with _inside and _wasDown, so a signal marks a change, not a state. The
 * slots report separately, so one release of the wheel reaches the receiver once per slot that saw
 * the press.
 */
#include "puzzle/Letter.h"

#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/anim/Animator.h"
#include "engine/scene/ui/HitArea.h"
#include "engine/scene/ui/Image.h"
#include "engine/scene/ui/Text.h"

namespace {
const engine::Color kInk{0x3A / 255.f, 0x2E / 255.f, 0x5C / 255.f, 1};
}

void Letter::Initialize(const std::string& type, int slot, bool darkMode) {
    _type = type;
    _slot = slot;
    _darkMode = darkMode;
    // Clearing both flags drops a pending exit or release: a slot set up again under a held
    // pointer reports entered afresh.
    _inside = false;
    _wasDown = false;
    if (engine::GameObject* t = gameObject().find("HitBox/Text"))
        if (auto* text = t->getComponent<engine::Text>()) {
            text->setText(type);
            text->setColor(darkMode ? engine::Color::white() : kInk);
            text->setShadow(darkMode);
        }
    SetHighlighted(false, engine::Color::white());
}

void Letter::SetHighlighted(bool on, engine::Color themeColor) {
    if (engine::GameObject* h = gameObject().find("Highlight")) {
        h->setActive(on);
        if (on)
            if (auto* im = h->getComponent<engine::Image>()) im->setColor(themeColor);
    }
    // Ink is used only for an unselected letter in light mode; dark mode keeps white in both
    // states.
    if (engine::GameObject* t = gameObject().find("HitBox/Text"))
        if (auto* text = t->getComponent<engine::Text>())
            text->setColor(on || _darkMode ? engine::Color::white() : kInk);
}

void Letter::SetTrigger(const char* trigger) {
    if (auto* a = gameObject().getComponent<engine::Animator>())
        a->setTriggerOrWarn(trigger);
}

engine::Vec2 Letter::WorldCenter() const {
    const auto& rt = gameObject().rect();
    return rt.localToWorld(rt.rect().center());
}

bool Letter::Contains(engine::Vec2 p) const {
    if (auto* hit = gameObject().getComponent<engine::HitArea>()) return hit->containsWindowPoint(p);
    return gameObject().rect().containsWorldPoint(p);
}

void Letter::update() {
    // The call to entered below relies on this guard, since calling an empty std::function throws.
    // The other two signals are tested where they are used.
    if (!_signals.entered) return;  // not on a wheel
    if (_inputEnabled && !_wasDown) _wasDown = true;
    engine::Engine* eng = world().engine();
    bool inside = _inputEnabled && eng && Contains(eng->input().pointerPosition());
    if (inside) {
        if (!_inside) {
            _inside = true;
            _signals.entered(*this);
        }
    } else if (_inside) {
        // Disabling input also makes inside false, so a slot under the pointer sends exited before
        // released in the same update.
        _inside = false;
        if (_signals.exited) _signals.exited(*this);
    }
    if (_wasDown && !_inputEnabled) {
        _wasDown = false;
        if (_signals.released) _signals.released();
    }
}

// ---- Letters ----------------------------------------------------------------

void Letters::SetInputEnabled(bool on) {
    engine::GameObject* radial = gameObject().find("LettersMgr/Radial");
    if (!radial) return;
    for (auto& c : radial->children())
        if (auto* l = c->getComponent<Letter>()) l->setInputEnabled(on);
}

void Letters::onPointerDown(const engine::PointerEvent&) { SetInputEnabled(true); }
void Letters::onPointerUp(const engine::PointerEvent&) { SetInputEnabled(false); }
