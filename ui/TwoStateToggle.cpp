/*
 * Keeps a graphic's active state opposite to its toggle's, using a listener for announced changes
 * and a comparison in update for the rest. Both awake and start call bind, which returns early if
 * the toggle is already attached.
 */
#include "ui/TwoStateToggle.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/ui/Toggle.h"

void TwoStateToggle::bind() {
    if (!m_Toggle) m_Toggle = getComponent<engine::Toggle>();
    engine::Toggle* t = m_Toggle.get();
    if (!t || _bound.get() == t) return;
    // Leave the old toggle before joining another, because _listener holds one id and must belong
    // to _bound.
    if (auto* old = _bound.get()) old->onValueChanged.remove(_listener);
    _bound = t;
    _listener = t->onValueChanged.add([this](bool) { Refresh(); });
}

void TwoStateToggle::awake() {
    bind();
    Refresh();
}

void TwoStateToggle::start() {
    bind();
    Refresh();
}

void TwoStateToggle::update() {
    if (auto* t = m_Toggle.get(); t && _shown != static_cast<int>(t->isOn())) Refresh();
}

void TwoStateToggle::Refresh() {
    engine::Toggle* t = m_Toggle.get();
    if (!t) return;
    _shown = t->isOn() ? 1 : 0;
    if (auto* g = offGraphic.get()) g->setActive(!t->isOn());
}

void TwoStateToggle::onDestroy() {
    if (auto* t = _bound.get()) t->onValueChanged.remove(_listener);
    _bound.reset();
}
