#pragma once
// Turns the queued input into the notifications of PointerEvents.h, using the
// world's draw list for hit-testing (topmost first; canvas groups that do not
// block raycasts and masks are respected).

#include "engine/scene/Ref.h"
#include "engine/scene/input/PointerEvents.h"

#include <vector>

namespace engine {

class World;
class Input;
class GameObject;

class EventSystem {
public:
    // Dispatches and empties the input queue.
    void process(World& world, Input& input);

    // The object under the pointer (the topmost raycast target) at a window
    // point, as of the last layout pass; nullptr when none.
    static GameObject* raycast(const World& world, Vec2 windowPoint);

    GameObject* hovered() const { return _hoverTarget.get(); }
    GameObject* pressed() const { return _pressTarget.get(); }
    // Movement (window pixels) after which a press becomes a drag.
    float dragThreshold() const { return _dragThreshold; }
    void setDragThreshold(float px) { _dragThreshold = px; }

private:
    void down(World& w, Vec2 p, bool touch);
    void move(World& w, Vec2 p, bool touch);
    void up(World& w, Vec2 p, bool touch);
    void scroll(World& w, Vec2 p, Vec2 steps);
    void updateHover(GameObject* target, const PointerEvent& e);
    PointerEvent makeEvent(Vec2 p, bool touch, GameObject* target) const;

    Ref<GameObject> _pressTarget;  // got the down
    Ref<GameObject> _clickTarget;  // will get the click
    Ref<GameObject> _dragTarget;   // would get the drag
    Ref<GameObject> _hoverTarget;
    std::vector<Ref<GameObject>> _hovered, _newHovered;
    Vec2 _pressPos, _lastPos;
    bool _down = false, _dragging = false, _eligibleForClick = false;
    float _dragThreshold = 10;
};

} // namespace engine
