#pragma once
// Base of everything that draws (Image, Text, Line, particles) or takes the
// pointer without drawing (HitArea). One graphic per object; it draws the
// object's own rectangle before the object's children draw.

#include "engine/scene/Component.h"
#include "engine/scene/DrawList.h"
#include "engine/scene/Math.h"

namespace engine {

class Renderer;

class Graphic : public Component {
public:
    Color color() const { return _color; }
    void setColor(Color c) { _color = c; }
    float alpha() const { return _color.a; }
    void setAlpha(float a) { _color.a = a; }
    // Takes the pointer (hit-testing). Images do by default, texts do not.
    bool raycastTarget() const { return _raycast; }
    void setRaycastTarget(bool on) { _raycast = on; }
    // A multiplier that buttons and toggles apply for their states (normal,
    // hover, pressed, disabled), on top of the colour.
    Color stateTint() const { return _stateTint; }
    void setStateTint(Color c) { _stateTint = c; }

    // The colour to draw with: colour × state tint, alpha × inherited alpha.
    Color drawColor(const DrawEntry& e) const {
        Color c = _color * _stateTint;
        c.a *= e.alpha;
        return c;
    }

    virtual void draw(Renderer&, const DrawEntry&) {}
    // A point in the object's local space: does it hit this graphic?
    virtual bool hitTest(Vec2 local) const;

    const char* typeName() const override { return "Graphic"; }

protected:
    Color _color = Color::white();
    Color _stateTint = Color::white();
    bool _raycast = true;
};

} // namespace engine
