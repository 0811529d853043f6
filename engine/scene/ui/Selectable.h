#pragma once
// Base of the widgets the player presses (Button, Toggle, Slider): the
// interactable flag (and-ed with the canvas groups above), and the state tint
// of its target graphic (normal, hover, pressed, disabled), which multiplies
// the graphic's own colour and eases over fadeDuration.

#include "engine/scene/Component.h"
#include "engine/scene/Math.h"
#include "engine/scene/Ref.h"
#include "engine/scene/input/PointerEvents.h"

namespace engine {

class Graphic;

class Selectable : public Component,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler {
public:
    struct Tints {
        Color normal{1, 1, 1, 1};
        Color hover{0.96f, 0.96f, 0.96f, 1};
        Color pressed{0.78f, 0.78f, 0.78f, 1};
        Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
    };
    enum class State { Normal, Hover, Pressed, Disabled };

    bool interactable() const { return _interactable; }
    void setInteractable(bool on) { _interactable = on; }
    // Interactable here and in every canvas group above.
    bool isInteractable() const;

    // The graphic tinted by state; the object's own graphic by default.
    Graphic* targetGraphic() const;
    void setTargetGraphic(Graphic* g);
    const Tints& tints() const { return _tints; }
    void setTints(const Tints& t) { _tints = t; }
    float fadeDuration() const { return _fade; }
    void setFadeDuration(float s) { _fade = s; }

    State state() const;
    bool isPressed() const { return _pressed; }

    void onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    void onPointerEnter(const PointerEvent& e) override;
    void onPointerExit(const PointerEvent& e) override;

protected:
    void update() override;
    void onDisable() override;

private:
    bool _interactable = true;
    Ref<Graphic> _target;
    bool _targetSet = false;
    Tints _tints;
    float _fade = 0.1f;
    bool _pressed = false, _hover = false;
    Color _tint{1, 1, 1, 1};
    bool _tintInit = false;
};

} // namespace engine
