#pragma once
// Singleton<T> — one component of class T for the whole process.
//
// Instance(): the held T; when none is held, an existing T in the loaded
// scenes; when there is none, a new object named after T carrying a new T
// (whose SingletonInit() runs). A T created on any object while one is
// already held destroys its object at once; otherwise it becomes the held
// instance and its object is kept across scene loads.
//
//   class NotificationMgr : public Singleton<NotificationMgr> { ... };
//   NotificationMgr::Instance().Configure(...);

#include <cxxabi.h>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/World.h"

class SingletonBase : public engine::Component {
public:
    virtual void SingletonInit() {}
};

template <class T>
class Singleton : public SingletonBase {
public:
    static T& Instance() {
        if (T* held = _held.get()) return *held;
        // A class-wide call, handed no object: the world in use.
        engine::World* world = engine::World::current();
        if (!world) throw std::logic_error("Singleton: no world");
        if (T* found = world->findComponent<T>(true)) {
            _held = engine::Ref<T>(found);
            return *found;
        }
        engine::GameObject* o = world->create(TypeName());
        T& t = o->addComponent<T>();  // awake() makes it the held instance
        t.SingletonInit();
        return t;
    }
    static bool HasInstance() { return _held.get() != nullptr; }
    // T's class name, which names the object Instance() makes.
    static std::string TypeName() {
        int status = 0;
        std::unique_ptr<char, void (*)(void*)> n(abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status), std::free);
        return status == 0 && n ? std::string(n.get()) : std::string(typeid(T).name());
    }

protected:
    void awake() override {
        if (T* held = _held.get(); held && held != static_cast<T*>(this)) {
            world().destroy(&gameObject());
            return;
        }
        _held = engine::Ref<T>(static_cast<T*>(this));
        if (!gameObject().parent()) world().dontDestroyOnLoad(&gameObject());
    }

private:
    static inline engine::Ref<T> _held;
};
