/*
 * Turns the queued input of a frame into handler calls on scene objects. process() replays the
 * events in order; each pointer event is hit-tested, and the handler is the nearest object from
 * the hit upwards that implements the interface. down() fixes the press, click and drag targets,
 * move() and up() deliver to those wherever the pointer has gone, and up() releases them. Targets
 * are kept as Refs because handlers may destroy objects between events.
 */
#include "engine/scene/input/EventSystem.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/input/Input.h"

#include <algorithm>

namespace engine {

namespace {

// The nearest object from `o` upwards with a live component implementing I.
template <class I>
GameObject* handlerObject(GameObject* o) {
    // A destroyed object is passed over, but its ancestors are still searched.
    for (; o; o = o->parent()) {
        if (o->destroyed()) continue;
        for (auto& c : o->components())
            if (c->isActiveAndEnabled() && dynamic_cast<I*>(c.get())) return o;
    }
    return nullptr;
}

// Calls every live component of `o` implementing I.
template <class I, class F>
void execute(GameObject* o, F&& f) {
    // Lets callers pass a target that was never found or has gone since.
    if (!o) return;
    // By index: a handler may add components.
    for (size_t i = 0; i < o->components().size(); ++i) {
        Component* c = o->components()[i].get();
        if (!c->isActiveAndEnabled()) continue;
        if (auto* h = dynamic_cast<I*>(c)) f(*h);
    }
}

bool contains(const std::vector<Ref<GameObject>>& v, GameObject* o) {
    return std::any_of(v.begin(), v.end(), [o](const Ref<GameObject>& r) { return r.get() == o; });
}

} // namespace

GameObject* EventSystem::raycast(const World& world, Vec2 p) {
    const DrawEntry* e = world.drawList().hit(p);
    return e ? e->object : nullptr;
}

// Reads _lastPos, _pressTarget and _dragging as they are at the call, so callers that change these
// afterwards must patch the event.
PointerEvent EventSystem::makeEvent(Vec2 p, bool touch, GameObject* target) const {
    PointerEvent e;
    e.position = p;
    e.delta = p - _lastPos;
    e.pressPosition = _pressPos;
    e.touch = touch;
    e.dragging = _dragging;
    e.pressed = _pressTarget.get();
    e.target = target;
    return e;
}

void EventSystem::process(World& world, Input& in) {
    // These flags last for one call, so they are cleared even when nothing is queued; _held
    // persists until the pointer goes up.
    in._wentDown = in._wentUp = in._back = false;
    if (in._queue.empty()) return;
    bool pointer = std::any_of(in._queue.begin(), in._queue.end(), [](const InputEvent& e) {
        return e.type != InputEvent::Type::KeyDown && e.type != InputEvent::Type::Text;
    });
    if (pointer) world.updateLayout();  // hit-test what is there now
    // Events that a handler queues land in the emptied _queue and wait for the next call, so the
    // loop's vector does not change under it.
    in._work.swap(in._queue);
    for (const InputEvent& e : in._work) {
        switch (e.type) {
        case InputEvent::Type::PointerDown:
            // Until the pointer goes up, further downs are dropped, so the targets of the current
            // press are not replaced.
            if (_down) break;  // one pointer at a time
            in._held = in._wentDown = true;
            in._pointer = e.position;
            down(world, e.position, e.touch);
            break;
        case InputEvent::Type::PointerMove:
            in._pointer = e.position;
            move(world, e.position, e.touch);
            break;
        case InputEvent::Type::PointerUp:
            if (!_down) break;
            in._held = false;
            in._wentUp = true;
            in._pointer = e.position;
            up(world, e.position, e.touch);
            break;
        case InputEvent::Type::Scroll: scroll(world, e.position, e.scroll); break;
        case InputEvent::Type::KeyDown:
            if (e.key == Key::Back) in._back = true;
            in.onKey.invoke(e.key);
            break;
        case InputEvent::Type::Text: in.onText.invoke(e.text); break;
        }
    }
    in._work.clear();
}

void EventSystem::updateHover(GameObject* target, const PointerEvent& e) {
    // No target before and none now can also mean that the hovered object is gone; with a
    // non-empty chain the code goes on, so its surviving ancestors still get their exit.
    if (target == _hoverTarget.get() && (target || _hovered.empty())) return;
    _hoverTarget = target;
    _newHovered.clear();
    // Hover covers the whole parent chain. Moving from A to its sibling B under P sends exit to A
    // and enter to B, while P, in both chains, gets neither.
    for (GameObject* o = target; o; o = o->parent()) _newHovered.push_back(o);
    for (auto& r : _hovered)
        if (GameObject* o = r.get(); o && !contains(_newHovered, o))
            execute<IPointerExitHandler>(o, [&](IPointerExitHandler& h) { h.onPointerExit(e); });
    for (auto& r : _newHovered)
        if (GameObject* o = r.get(); o && !contains(_hovered, o))
            execute<IPointerEnterHandler>(o, [&](IPointerEnterHandler& h) { h.onPointerEnter(e); });
    _hovered.swap(_newHovered);
}

void EventSystem::down(World& w, Vec2 p, bool touch) {
    _down = true;
    _dragging = false;
    // Set before makeEvent, so the down event has a zero delta.
    _pressPos = _lastPos = p;
    GameObject* hit = raycast(w, p);
    PointerEvent ev = makeEvent(p, touch, hit);
    updateHover(hit, ev);
    GameObject* press = handlerObject<IPointerDownHandler>(hit);
    // Resolved apart from the press handler, since the two may be different objects: a child can
    // take the down while its parent takes the click.
    _clickTarget = handlerObject<IPointerClickHandler>(hit);
    _pressTarget = press ? press : _clickTarget.get();
    GameObject* drag = handlerObject<IDragHandler>(hit);
    _dragTarget = drag ? drag : handlerObject<IBeginDragHandler>(hit);
    _eligibleForClick = true;
    // The event was built before the press target was known.
    ev.pressed = _pressTarget.get();
    execute<IPointerDownHandler>(press, [&](IPointerDownHandler& h) { h.onPointerDown(ev); });
}

void EventSystem::move(World& w, Vec2 p, bool touch) {
    GameObject* hit = raycast(w, p);
    PointerEvent ev = makeEvent(p, touch, hit);
    // A touch has no hover without contact, while a mouse hovers with the button up too.
    if (_down || !touch) updateHover(hit, ev);
    if (_down) {
        // Measured from the press point, not the last move, so slow drags count as well. With a
        // threshold of 10, a press at (100, 100) starts dragging at (106, 108).
        if (!_dragging && _dragTarget && (p - _pressPos).length() >= _dragThreshold) {
            _dragging = true;
            // A press that became a drag can no longer click, even if it ends on the same object.
            _eligibleForClick = false;
            ev.dragging = true;
            execute<IBeginDragHandler>(_dragTarget.get(), [&](IBeginDragHandler& h) { h.onBeginDrag(ev); });
        }
        // The move that starts the drag gets its onDrag as well, right after onBeginDrag.
        if (_dragging) execute<IDragHandler>(_dragTarget.get(), [&](IDragHandler& h) { h.onDrag(ev); });
    }
    // Last, because makeEvent takes the delta from the previous position.
    _lastPos = p;
}

void EventSystem::up(World& w, Vec2 p, bool touch) {
    _down = false;
    GameObject* hit = raycast(w, p);
    PointerEvent ev = makeEvent(p, touch, hit);
    // _dragging is still set here and in the event, so handlers of the up and the drag's end can
    // tell a drag from a press.
    if (_dragging) execute<IEndDragHandler>(_dragTarget.get(), [&](IEndDragHandler& h) { h.onEndDrag(ev); });
    execute<IPointerUpHandler>(_pressTarget.get(), [&](IPointerUpHandler& h) { h.onPointerUp(ev); });
    GameObject* clickHere = handlerObject<IPointerClickHandler>(hit);
    // Compares the handling objects, not the hits: pressing a button's label and releasing on its
    // icon still clicks the button.
    if (_eligibleForClick && clickHere && clickHere == _clickTarget.get())
        execute<IPointerClickHandler>(clickHere, [&](IPointerClickHandler& h) { h.onPointerClick(ev); });
    // A lifted finger points at nothing, so the hovered chain gets its exits; a mouse stays over
    // the hit.
    updateHover(touch ? nullptr : hit, ev);
    _pressTarget.reset();
    _clickTarget.reset();
    _dragTarget.reset();
    _dragging = false;
    _lastPos = p;
}

void EventSystem::scroll(World& w, Vec2 p, Vec2 steps) {
    GameObject* hit = raycast(w, p);
    PointerEvent ev = makeEvent(p, false, hit);
    ev.scroll = steps;
    // Goes to the nearest scroll handler above the hit and leaves press, drag and hover as they
    // are.
    execute<IScrollHandler>(handlerObject<IScrollHandler>(hit), [&](IScrollHandler& h) { h.onScroll(ev); });
}

} // namespace engine
