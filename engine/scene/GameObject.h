#pragma once
// A scene object: a name, a place in the hierarchy, an active flag, a rect
// transform and components. Objects are made by a World (World::create,
// GameObject::createChild, templates and layouts) and owned by their parent;
// World::destroy removes them at the end of the frame.

#include "engine/scene/Component.h"
#include "engine/scene/RectTransform.h"
#include "engine/scene/Ref.h"

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class World;
class TaskRunner;
class Graphic;
class Canvas;
class CanvasGroup;
class Mask;
class LayoutController;
class Image;
class LayoutGroup;
class LayoutElement;

class GameObject : public Lifetime {
public:
    ~GameObject();

    const std::string& name() const { return _name; }
    void setName(std::string name) { _name = std::move(name); }
    World& world() const { return *_world; }

    // --- hierarchy ---
    // The parent object; nullptr for a root of the scene (or of the objects
    // kept across scene loads), and for an object not yet placed.
    GameObject* parent() const;
    size_t childCount() const { return _children.size(); }
    GameObject* child(size_t i) const { return _children[i].get(); }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return _children; }
    GameObject* createChild(std::string name);
    // Moves the object under another parent (nullptr: a root of the current
    // scene), last among its new siblings. With keepWorldPosition the pivot
    // stays where it is on the screen; otherwise the local layout is kept.
    // Throws std::invalid_argument when the new parent is the object itself
    // or one of its descendants.
    void setParent(GameObject* parent, bool keepWorldPosition = false);
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsLastSibling();
    void setAsFirstSibling();
    // True when `ancestor` is this object or one of its ancestors.
    bool isChildOf(const GameObject* ancestor) const;
    // The names from the root down, joined by "/".
    std::string path() const;
    // The descendant at a path of child names relative to this object
    // ("Body/ButtonLayout/PlayButton"); inactive objects included, objects
    // being destroyed left out. nullptr when there is none.
    GameObject* find(std::string_view relativePath) const;
    // The first descendant with that name, depth first.
    GameObject* findInDescendants(std::string_view name) const;

    // --- active state ---
    bool activeSelf() const { return _activeSelf; }
    bool activeInHierarchy() const { return _activeInHierarchy; }
    void setActive(bool active);

    // Marked for destruction (World::destroy) or already torn down.
    bool destroyed() const { return _destroyPending; }
    // Kept across scene loads (World::dontDestroyOnLoad).
    bool persistent() const;

    RectTransform& rect() { return _rect; }
    const RectTransform& rect() const { return _rect; }

    // The object's stepwise tasks (engine/tasks), made on first use. The main
    // loop resumes them once per frame while the object is active in the
    // hierarchy (an inactive object's tasks wait); destroying the object
    // stops them.
    TaskRunner& tasks();
    bool hasTasks() const { return _tasks != nullptr; }

    // --- components ---
    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        attachComponent(std::move(c));
        return ref;
    }
    // The first component of type T (or derived from T), nullptr when none.
    template <class T> T* getComponent() const {
        for (auto& c : _components)
            if (!c->_destroyPending)
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // The object's T; a new one when it has none (then `*added` counts it).
    template <class T> T& ensureComponent(int* added = nullptr) {
        if (auto* t = getComponent<T>()) return *t;
        if (added) ++*added;
        return addComponent<T>();
    }
    // Like getComponent, but throws std::logic_error naming the object.
    template <class T> T& requireComponent() const {
        if (auto* t = getComponent<T>()) return *t;
        throw std::logic_error("object '" + path() + "' has no component of the requested type");
    }
    // Depth first from this object; inactive objects only when asked.
    template <class T> T* getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !_activeInHierarchy && _parent) return nullptr;
        if (auto* t = getComponent<T>()) return t;
        for (auto& ch : _children) {
            if (ch->_destroyPending || (!includeInactive && !ch->_activeSelf)) continue;
            if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T> T* getComponentInParent() const {
        for (const GameObject* o = this; o; o = o->parent())
            if (auto* t = o->getComponent<T>()) return t;
        return nullptr;
    }
    template <class T> void getComponents(std::vector<T*>& out) const {
        for (auto& c : _components)
            if (!c->_destroyPending)
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return _components; }

    // The components the layout pass and the animators ask about every frame
    // (the first of each kind), found once per change of the component list
    // rather than searched for each time.
    struct Roles {
        Graphic* graphic = nullptr;
        Image* image = nullptr;
        Canvas* canvas = nullptr;
        CanvasGroup* group = nullptr;
        Mask* mask = nullptr;
        LayoutGroup* layoutGroup = nullptr;
        LayoutElement* element = nullptr;
        LayoutController* controllers[4] = {};
        int controllerCount = 0;
    };
    const Roles& roles() const { return _roles; }

private:
    friend class World;
    friend class Component;
    friend class LayoutLibrary;
    GameObject(World& world, std::string name);

    void attachComponent(std::unique_ptr<Component> c);
    void adopt(std::unique_ptr<GameObject> child, size_t index);
    std::unique_ptr<GameObject> release();
    // Recomputes activeInHierarchy below a change and runs the lifecycle.
    void refreshActive();
    void activateComponents();
    void deactivateComponents();

    void refreshRoles();

    World* _world;
    std::string _name;
    Roles _roles;
    std::unique_ptr<TaskRunner> _tasks;
    GameObject* _parent = nullptr;
    std::vector<std::unique_ptr<GameObject>> _children;
    std::vector<std::unique_ptr<Component>> _components;
    RectTransform _rect;
    bool _activeSelf = true;
    bool _activeInHierarchy = false;
    bool _destroyPending = false;
    bool _worldRoot = false;  // one of the World's two hidden holders
};

template <class T> T* Component::getComponent() const { return _object->getComponent<T>(); }

} // namespace engine
