#pragma once
// A Selectable that reports a click (a press and release over it, without a
// drag in between) to its onClick callbacks, while interactable.

#include "engine/scene/Signal.h"
#include "engine/scene/ui/Selectable.h"

namespace engine {

class Button : public Selectable, public IPointerClickHandler {
public:
    Signal<> onClick;
    void onPointerClick(const PointerEvent& e) override;
    // Clicks from code (the same as a player's click, interactable or not).
    void click() { onClick.invoke(); }
    const char* typeName() const override { return "Button"; }
};

} // namespace engine
