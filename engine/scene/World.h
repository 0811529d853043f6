#pragma once
// The scene graph: every scene object, the current scene loaded from a layout,
// the objects kept across scene loads, templates, deferred destruction, the
// per-frame update of components and the layout pass.
//
// The Engine owns one World and drives it; tests may also make a World of
// their own without a window. Components reach their world (world()) and
// through it the engine that drives it (input, quitting). World::current() is
// the world in use (the most recently made one that still exists), kept only
// for the class-wide entry points that are handed no object: the
// application's start-up hook and Singleton<T>::Instance().

#include "engine/scene/DrawList.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Math.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;
class Template;
class Tweener;
class LayoutLibrary;

class World {
public:
    // `engine`: the engine that drives this world (nullptr: none, as in tests
    // that step a world by hand).
    explicit World(Engine* engine = nullptr);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    static World* current();
    // The engine that drives this world, or nullptr.
    Engine* engine() const { return _engine; }

    // --- objects ---
    // A new object under `parent`, or a root of the current scene.
    GameObject* create(std::string name, GameObject* parent = nullptr);
    // Looks an object up by path. "/A/B" starts at a root named A; "A/B/C"
    // finds the first object named C (depth first, scene before persistent
    // objects) whose parent is B whose parent is A, at any depth; "Board"
    // finds the first object named Board. Inactive objects are found too;
    // objects being destroyed are not. nullptr when nothing matches.
    GameObject* find(std::string_view path) const;
    // Like find, but throws std::out_of_range naming the path.
    GameObject& require(std::string_view path) const;
    // The first component of type T anywhere (active objects only unless asked).
    template <class T> T* findComponent(bool includeInactive = false) const;
    // Roots of the current scene / of the persistent objects, in order.
    const std::vector<std::unique_ptr<GameObject>>& sceneRoots() const;
    const std::vector<std::unique_ptr<GameObject>>& persistentRoots() const;
    // Keeps a root object (and its subtree) across scene loads. An object that
    // is not a root is first moved to the root level.
    void dontDestroyOnLoad(GameObject* object);

    // Destroys the object and its subtree at the end of this frame (after the
    // application's after-frame step), or after `delaySeconds` of scaled time.
    // Its components get onDisable and onDestroy; Refs to them turn null.
    void destroy(GameObject* object, double delaySeconds = 0);
    void destroy(Component* component);

    // --- scenes, layouts and templates ---
    // Unloads the current scene (its objects are destroyed at the end of the
    // frame; the persistent ones stay) and builds the layout `name` (a file
    // under assets/layouts/, without ".json", or a path to a .json file) as
    // the new scene. Returns the layout's root objects. Throws LayoutError.
    std::vector<GameObject*> loadScene(std::string_view name);
    void unloadScene();
    // Builds a layout's objects additively, under `parent` or at the root of
    // the current scene, and registers its templates.
    std::vector<GameObject*> loadLayout(std::string_view name, GameObject* parent = nullptr);
    // Registers a layout file's templates and animator controllers only.
    void loadTemplates(std::string_view name);
    // A registered template; throws std::out_of_range naming it when unknown.
    const Template& getTemplate(std::string_view name) const;
    bool hasTemplate(std::string_view name) const;
    // A new copy of the template under `parent` (or at the scene root).
    GameObject* instantiate(const Template& tpl, GameObject* parent = nullptr);
    GameObject* instantiate(std::string_view templateName, GameObject* parent = nullptr);
    LayoutLibrary& layouts();

    // --- screen ---
    // The window in pixels and its safe area (the part not covered by notches
    // or system bars); set by the engine every frame.
    void setScreen(Vec2 pixelSize, Rect safeArea);
    Vec2 screenSize() const { return _screen; }
    Rect safeArea() const { return _safeArea; }
    // A band along the window's bottom edge that the game covers with a
    // strip of its own (an advertisement banner), in pixels: screens laid
    // out by a SafeArea keep above it. 0 when there is none.
    void reserveBottom(float pixels) { _reservedBottom = pixels > 0 ? pixels : 0; }
    float reservedBottom() const { return _reservedBottom; }

    // --- frame steps (the Engine calls these) ---
    // start() for new components, then update() for every live component in
    // hierarchy order, then the code tweens and the delayed destroys.
    void updateComponents();
    // Resumes the stepwise tasks of every object active in the hierarchy, in
    // the order the objects first made their task runners.
    void resumeTasks();
    // Runs the destruction asked for during the frame.
    void processDestroyed();
    // Computes every active object's rectangle and matrices (again only where
    // an input changed: RectTransform::update), runs the layout groups, and
    // rebuilds the draw list (draw and hit-test order).
    void updateLayout();
    const DrawList& drawList() const { return _drawList; }
    Tweener& tweens() { return *_tweens; }

    // Number of objects alive (tests, diagnostics).
    size_t objectCount() const;

private:
    friend class GameObject;
    friend class LayoutLibrary;
    std::unique_ptr<GameObject> makeObject(std::string name);
    void adoptRoot(std::unique_ptr<GameObject> obj, GameObject* parent);
    void markDestroy(GameObject* o);
    void registerTasks(GameObject* o) { _taskObjects.push_back(o); }
    void tearDown(GameObject* o);
    void layoutNode(GameObject* o, const Rect& parentRect, const Affine& parentWorld, DrawList::State st);
    GameObject* findBySegments(const GameObject* holder, const std::vector<std::string_view>& seg) const;

    Engine* _engine = nullptr;
    std::unique_ptr<GameObject> _sceneHolder;
    std::unique_ptr<GameObject> _persistHolder;
    std::vector<Ref<GameObject>> _pendingObjects;
    std::vector<Ref<Component>> _pendingComponents;
    struct Delayed {
        Ref<GameObject> object;
        double at;
    };
    std::vector<Delayed> _delayed;
    std::vector<Component*> _updateList;
    std::vector<Ref<GameObject>> _taskObjects;
    std::unique_ptr<Tweener> _tweens;
    std::unique_ptr<LayoutLibrary> _layouts;
    DrawList _drawList;
    Vec2 _screen{540, 960};
    Rect _safeArea{0, 0, 540, 960};
    float _reservedBottom = 0;
    World* _previous = nullptr;
};

template <class T> T* World::findComponent(bool includeInactive) const {
    for (auto* holder : {_sceneHolder.get(), _persistHolder.get()})
        for (auto& r : holder->children())
            if (!r->destroyed())
                if (auto* t = r->template getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
}

} // namespace engine
