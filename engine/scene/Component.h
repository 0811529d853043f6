#pragma once
// Behaviour attached to a scene object.
//
// Lifecycle, in the engine's order:
//   awake()      once, when the object is first active in the hierarchy
//                (at once for a component added to an active object);
//   onEnable()   each time the component becomes enabled on an active object;
//   start()      once, at the start of the first frame's update phase in which
//                the component is enabled and active;
//   update()     once per frame while enabled and active;
//   onDisable()  when it stops being enabled-and-active (disabled, object
//                deactivated, or destroyed);
//   onDestroy()  once, when the component or its object is destroyed (end of
//                the frame of the destroy call), or when the world goes away.

#include "engine/scene/Ref.h"

#include <string>

namespace engine {

class GameObject;
class RectTransform;
class World;

class Component : public Lifetime {
public:
    virtual ~Component() = default;

    GameObject& gameObject() const { return *_object; }
    RectTransform& rectTransform() const;
    World& world() const;

    bool enabled() const { return _enabled; }
    void setEnabled(bool on);
    // Enabled, on an object that is active in the hierarchy, not destroyed.
    bool isActiveAndEnabled() const;
    bool destroyed() const { return _destroyPending; }

    template <class T> T* getComponent() const;

    // The component type's name as layouts and messages show it.
    virtual const char* typeName() const { return "Component"; }

protected:
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

private:
    friend class GameObject;
    friend class World;
    GameObject* _object = nullptr;
    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    bool _live = false;  // onEnable delivered, onDisable not yet
    bool _destroyPending = false;
    bool _destroyed = false;  // onDestroy delivered
};

} // namespace engine
