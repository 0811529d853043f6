#pragma once
// A value between min and max shown by a fill (and optionally a handle): the
// fill object's anchors span the filled fraction of its parent, the handle's
// anchors sit at the fraction. Interactable sliders follow the pointer while
// pressed; a non-interactable one is a progress bar.

#include "engine/scene/Ref.h"
#include "engine/scene/Signal.h"
#include "engine/scene/ui/LayoutController.h"
#include "engine/scene/ui/Selectable.h"

namespace engine {

class GameObject;

class Slider : public Selectable, public IDragHandler, public LayoutController {
public:
    enum class Direction { LeftToRight, RightToLeft, TopToBottom, BottomToTop };

    float value() const { return _value; }
    // Clamped to [min, max] (and rounded with wholeNumbers); onValueChanged
    // fires when it changes and notify is set.
    void setValue(float v, bool notify = true);
    float minValue() const { return _min; }
    float maxValue() const { return _max; }
    void setRange(float min, float max);
    bool wholeNumbers() const { return _whole; }
    void setWholeNumbers(bool on) { _whole = on; setValue(_value, false); }
    Direction direction() const { return _dir; }
    void setDirection(Direction d) { _dir = d; }
    // The value as a fraction of the range, 0..1.
    float normalizedValue() const;
    void setNormalizedValue(float n, bool notify = true);

    GameObject* fill() const { return _fill.get(); }
    void setFill(GameObject* o) { _fill = o; }
    GameObject* handle() const { return _handle.get(); }
    void setHandle(GameObject* o) { _handle = o; }

    Signal<float> onValueChanged;

    void onPointerDown(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;
    bool controllerEnabled() const override { return enabled(); }
    void layoutChildren(GameObject& self) override;
    const char* typeName() const override { return "Slider"; }

private:
    void followPointer(Vec2 windowPoint);
    float _value = 0, _min = 0, _max = 1;
    bool _whole = false;
    Direction _dir = Direction::LeftToRight;
    Ref<GameObject> _fill, _handle;
};

} // namespace engine
