#pragma once
// Pellix::DerivedDravoApp<T> — the typed application object.

#include <stdexcept>
#include <string>

#include "app/DravoApp.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"

namespace Pellix {

template <class T>
class DerivedDravoApp : public DravoApp {
public:
    // The application object as a T; nullptr when there is none; an error
    // when the object is of another class.
    static T* Instance() {
        if (!_instance) return nullptr;
        if (auto* t = dynamic_cast<T*>(_instance)) return t;
        throw std::bad_cast();
    }

    // Does nothing when an application object exists. Otherwise makes the
    // persistent object named after T, attaches a new T and runs OnAppInit.
    static void Create(const std::string& typeName) {
        if (_instance) return;
        // The engine's start-up hook is handed nothing: it takes the world in use.
        engine::World* world = engine::World::current();
        if (!world) throw std::logic_error("DerivedDravoApp::Create needs a world");
        engine::GameObject* object = world->create(typeName);
        world->dontDestroyOnLoad(object);
        T& app = object->addComponent<T>();
        _instance = &app;
        app.OnAppInit();
    }
};

} // namespace Pellix
