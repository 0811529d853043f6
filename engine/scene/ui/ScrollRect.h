#pragma once
// Scrolls a content object (a child of the viewport) by dragging and with the
// mouse wheel, with inertia after a fling. The content is kept covering the
// viewport: with clamped movement it stops at the edges, with elastic
// movement it can be pulled past them and springs back. Put a Mask on the
// viewport to clip the content to it. A drag that starts on a button inside
// the view scrolls and cancels the button's click.

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/input/PointerEvents.h"

namespace engine {

class GameObject;

class ScrollRect : public Component,
                   public IPointerDownHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    bool horizontal = false;
    bool vertical = true;
    bool elastic = true;
    bool inertia = true;
    float decelerationRate = 0.135f;  // velocity kept after one second
    float elasticity = 0.1f;          // seconds to spring back
    float scrollSensitivity = 60;     // canvas units per wheel step

    GameObject* content() const { return _content.get(); }
    void setContent(GameObject* o) { _content = o; }
    // The viewport; the scroll rect's own object when not set.
    GameObject* viewport() const;
    void setViewport(GameObject* o) { _viewport = o; }

    Vec2 velocity() const { return _velocity; }
    void stopMovement() { _velocity = {}; }
    // The scroll position: (0,0) shows the content's top-left corner,
    // (1,1) its bottom-right. Uses the last layout pass's sizes.
    Vec2 normalizedPosition() const;
    void setNormalizedPosition(Vec2 n);

    void onPointerDown(const PointerEvent& e) override;
    void onBeginDrag(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;
    void onEndDrag(const PointerEvent& e) override;
    void onScroll(const PointerEvent& e) override;
    const char* typeName() const override { return "ScrollRect"; }

protected:
    void update() override;

private:
    // How far (in the viewport's space) the content must move to be back
    // within bounds; zero when it is.
    Vec2 overshoot(Vec2 contentPos) const;
    Rect contentBounds(Vec2 contentPos) const;
    void setContentPosition(Vec2 p);
    Vec2 viewportPoint(Vec2 windowPoint) const;

    Ref<GameObject> _content, _viewport;
    Vec2 _velocity;
    bool _dragging = false;
    Vec2 _dragStartPointer, _dragStartContent;
    Vec2 _prevContent;
    bool _hasPrev = false;
};

} // namespace engine
