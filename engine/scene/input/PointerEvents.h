#pragma once
// Pointer notifications for components. A component receives one by
// implementing the interface; the event goes to the topmost object under the
// pointer that has a graphic taking raycasts, or the nearest of its ancestors
// that handles the event (so a button's label passes a tap to the button).
//
//   down   on the object pressed;
//   up     to the object that got the down, wherever the pointer is now;
//   click  when the pointer goes up over the same object it went down on,
//          and no drag started in between;
//   enter/exit  as the pointer moves onto and off an object (and its
//          ancestors); a touch exits everything when lifted;
//   beginDrag/drag/endDrag  to the nearest drag handler once the pointer
//          moved beyond the drag threshold while down (this cancels the click);
//   scroll  mouse wheel over the object.

#include "engine/scene/Math.h"

namespace engine {

class GameObject;

struct PointerEvent {
    Vec2 position;       // window pixels
    Vec2 delta;          // since the previous pointer event
    Vec2 pressPosition;  // where the press began
    Vec2 scroll;         // wheel steps (scroll events)
    bool touch = false;  // from a touch screen rather than a mouse
    bool dragging = false;
    GameObject* pressed = nullptr;  // the object that got the down, if any
    GameObject* target = nullptr;   // the object under the pointer, if any
};

class IPointerDownHandler {
public:
    virtual ~IPointerDownHandler() = default;
    virtual void onPointerDown(const PointerEvent& e) = 0;
};
class IPointerUpHandler {
public:
    virtual ~IPointerUpHandler() = default;
    virtual void onPointerUp(const PointerEvent& e) = 0;
};
class IPointerClickHandler {
public:
    virtual ~IPointerClickHandler() = default;
    virtual void onPointerClick(const PointerEvent& e) = 0;
};
class IPointerEnterHandler {
public:
    virtual ~IPointerEnterHandler() = default;
    virtual void onPointerEnter(const PointerEvent& e) = 0;
};
class IPointerExitHandler {
public:
    virtual ~IPointerExitHandler() = default;
    virtual void onPointerExit(const PointerEvent& e) = 0;
};
class IBeginDragHandler {
public:
    virtual ~IBeginDragHandler() = default;
    virtual void onBeginDrag(const PointerEvent& e) = 0;
};
class IDragHandler {
public:
    virtual ~IDragHandler() = default;
    virtual void onDrag(const PointerEvent& e) = 0;
};
class IEndDragHandler {
public:
    virtual ~IEndDragHandler() = default;
    virtual void onEndDrag(const PointerEvent& e) = 0;
};
class IScrollHandler {
public:
    virtual ~IScrollHandler() = default;
    virtual void onScroll(const PointerEvent& e) = 0;
};

} // namespace engine
