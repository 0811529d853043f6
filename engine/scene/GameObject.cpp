/*
 * Keeps the scene tree and the lifecycle of its components in step as objects are activated, moved
 * and extended. Parents own their children through unique_ptr, and root objects hang under hidden
 * holders of the World, which parent() and path() leave out. Activity flows downwards:
 * setActive(), adopt() and setParent() lead to refreshActive(), which runs callbacks only where
 * the effective state changes. Each component's _awoken and _live flags record what has already
 * run, so awake() comes once and onEnable() alternates with onDisable().
 */
#include "engine/scene/GameObject.h"

#include "engine/scene/World.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/CanvasGroup.h"
#include "engine/scene/ui/Graphic.h"
#include "engine/scene/ui/Image.h"
#include "engine/scene/ui/LayoutElement.h"
#include "engine/scene/ui/LayoutGroup.h"
#include "engine/scene/ui/LayoutController.h"
#include "engine/scene/ui/Mask.h"
#include "engine/tasks/TaskRunner.h"

#include <algorithm>

namespace engine {

// --- Component ---

RectTransform& Component::rectTransform() const { return _object->rect(); }
World& Component::world() const { return _object->world(); }

void Component::setEnabled(bool on) {
    if (_enabled == on) return;
    _enabled = on;
    // On an inactive object only the flag is stored; activateComponents() reads it once the object
    // becomes active.
    if (!_object->activeInHierarchy() || _destroyPending) return;
    if (on && !_live) {
        // Set before the callback, so that a nested activation or setEnabled() call does not run
        // onEnable() twice.
        _live = true;
        onEnable();
    } else if (!on && _live) {
        _live = false;
        onDisable();
    }
}

bool Component::isActiveAndEnabled() const {
    return _enabled && !_destroyPending && _object->activeInHierarchy() && !_object->destroyed();
}

// --- GameObject ---

GameObject::GameObject(World& world, std::string name) : _world(&world), _name(std::move(name)) {
    _rect._object = this;
}

// Defined here because destroying the unique_ptr needs the complete TaskRunner, which the header
// only forward-declares.
GameObject::~GameObject() = default;

TaskRunner& GameObject::tasks() {
    if (!_tasks) {
        _tasks = std::make_unique<TaskRunner>();
        _world->registerTasks(this);
    }
    return *_tasks;
}

GameObject* GameObject::parent() const { return _parent && !_parent->_worldRoot ? _parent : nullptr; }

GameObject* GameObject::createChild(std::string name) { return _world->create(std::move(name), this); }

bool GameObject::isChildOf(const GameObject* ancestor) const {
    for (const GameObject* o = this; o; o = o->_parent)
        if (o == ancestor) return true;
    return false;
}

// Climbs the raw _parent links, because parent() would stop short of the holder compared here.
bool GameObject::persistent() const {
    const GameObject* o = this;
    while (o->_parent) o = o->_parent;
    return o == _world->_persistHolder.get();
}

std::string GameObject::path() const {
    std::vector<const GameObject*> chain;
    for (const GameObject* o = this; o && !o->_worldRoot; o = o->_parent) chain.push_back(o);
    std::string p;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!p.empty()) p += '/';
        p += (*it)->_name;
    }
    return p;
}

// Walks one segment at a time and follows the first child that matches, without backtracking: if
// two children are called "A" and only the second holds "B", "A/B" gives nullptr.
GameObject* GameObject::find(std::string_view rel) const {
    const GameObject* cur = this;
    size_t pos = 0;
    while (pos <= rel.size()) {
        size_t slash = rel.find('/', pos);
        std::string_view seg = rel.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
        // After the last segment pos becomes size + 1, which ends the loop. For "A/B" it goes 0,
        // 2, 4.
        pos = slash == std::string_view::npos ? rel.size() + 1 : slash + 1;
        // Leading, trailing and doubled slashes are ignored, so "/A//B" means "A/B".
        if (seg.empty()) continue;
        const GameObject* next = nullptr;
        for (auto& c : cur->_children)
            if (!c->_destroyPending && c->_name == seg) {
                next = c.get();
                break;
            }
        if (!next) return nullptr;
        cur = next;
    }
    // An empty path, or one of slashes alone, never leaves this object and counts as not found.
    return cur == this ? nullptr : const_cast<GameObject*>(cur);
}

GameObject* GameObject::findInDescendants(std::string_view name) const {
    for (auto& c : _children) {
        if (c->_destroyPending) continue;
        if (c->_name == name) return c.get();
        if (auto* f = c->findInDescendants(name)) return f;
    }
    return nullptr;
}

void GameObject::setActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    refreshActive();
}

void GameObject::refreshActive() {
    // An object without a parent is inactive whatever its own flag says, so its components stay
    // asleep until it is placed.
    bool want = _activeSelf && _parent && _parent->_activeInHierarchy;
    // Stopping here also spares the subtree: the children depend on this value, and it has not
    // changed.
    if (want == _activeInHierarchy) return;
    _activeInHierarchy = want;
    if (want) activateComponents();
    else deactivateComponents();
    // By index, since the callbacks above may add children and reallocate the vector.
    for (size_t i = 0; i < _children.size(); ++i) _children[i]->refreshActive();
}

void GameObject::activateComponents() {
    // By index: awake() and onEnable() may add components.
    for (size_t i = 0; i < _components.size(); ++i) {
        Component* c = _components[i].get();
        if (c->_destroyPending) continue;
        if (!c->_awoken) {
            c->_awoken = true;
            c->awake();
        }
        // Everything is tested again because awake() may have disabled the component, deactivated
        // the object or marked the component for destruction.
        if (c->_enabled && !c->_live && _activeInHierarchy && !c->_destroyPending) {
            c->_live = true;
            c->onEnable();
        }
    }
}

void GameObject::deactivateComponents() {
    for (size_t i = 0; i < _components.size(); ++i) {
        Component* c = _components[i].get();
        if (c->_live) {
            c->_live = false;
            c->onDisable();
        }
    }
}

void GameObject::attachComponent(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    raw->_object = this;
    _components.push_back(std::move(c));
    // The roles are refreshed before awake(), so the component can already be found through
    // roles() and getComponent() from its own callbacks.
    refreshRoles();
    if (_activeInHierarchy) {
        raw->_awoken = true;
        raw->awake();
        if (raw->_enabled && !raw->_live && _activeInHierarchy && !raw->_destroyPending) {
            raw->_live = true;
            raw->onEnable();
        }
    }
}

// Rebuilt from nothing, in component order, so the first of a kind wins. One component fills
// several roles when its type derives from several of these classes. At most four controllers are
// kept.
void GameObject::refreshRoles() {
    _roles = Roles{};
    for (auto& c : _components) {
        if (c->_destroyPending) continue;
        Component* p = c.get();
        if (!_roles.graphic) _roles.graphic = dynamic_cast<Graphic*>(p);
        if (!_roles.image) _roles.image = dynamic_cast<Image*>(p);
        if (!_roles.layoutGroup) _roles.layoutGroup = dynamic_cast<LayoutGroup*>(p);
        if (!_roles.element) _roles.element = dynamic_cast<LayoutElement*>(p);
        if (!_roles.canvas) _roles.canvas = dynamic_cast<Canvas*>(p);
        if (!_roles.group) _roles.group = dynamic_cast<CanvasGroup*>(p);
        if (!_roles.mask) _roles.mask = dynamic_cast<Mask*>(p);
        if (auto* lc = dynamic_cast<LayoutController*>(p); lc && _roles.controllerCount < 4)
            _roles.controllers[_roles.controllerCount++] = lc;
    }
}

void GameObject::adopt(std::unique_ptr<GameObject> child, size_t index) {
    GameObject* raw = child.get();
    raw->_parent = this;
    // An index past the end appends.
    index = std::min(index, _children.size());
    _children.insert(_children.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
    if (_destroyPending) _world->markDestroy(raw);
    raw->refreshActive();
}

// Needs a parent. The caller takes ownership, and _activeInHierarchy keeps its old value until
// adopt() refreshes it, so no callbacks run in between.
std::unique_ptr<GameObject> GameObject::release() {
    auto& sib = _parent->_children;
    auto it = std::find_if(sib.begin(), sib.end(), [this](auto& p) { return p.get() == this; });
    std::unique_ptr<GameObject> self = std::move(*it);
    sib.erase(it);
    _parent = nullptr;
    return self;
}

void GameObject::setParent(GameObject* parent, bool keepWorldPosition) {
    GameObject* target = parent ? parent : _world->_sceneHolder.get();
    if (!_parent) throw std::logic_error("object '" + _name + "' is not placed in a world");
    if (target->isChildOf(this))
        throw std::invalid_argument("cannot move '" + path() + "' under itself or its own descendant");
    // Read before the links change, while the rect still reflects the old parent.
    Vec2 worldPos = _rect.worldPosition();
    // Move without the disable/enable a detour through "nowhere" would cause.
    GameObject* old = _parent;
    auto& sib = old->_children;
    auto it = std::find_if(sib.begin(), sib.end(), [this](auto& p) { return p.get() == this; });
    std::unique_ptr<GameObject> self = std::move(*it);
    sib.erase(it);
    _parent = target;
    target->_children.push_back(std::move(self));
    if (target->_destroyPending) _world->markDestroy(this);
    // The rect is first computed against its new parent, then moved back to the saved position. A
    // hidden holder stands for the whole screen with an identity transform.
    if (keepWorldPosition) {
        if (target->_worldRoot)
            _rect.compute(Rect{0, 0, _world->screenSize().x, _world->screenSize().y}, Affine{});
        else
            _rect.compute(target->_rect.rect(), target->_rect.worldMatrix());
        _rect.setWorldPosition(worldPos);
    }
    // Runs after relinking, so callbacks see the new parent; moving between two active parents
    // triggers none.
    refreshActive();
}

int GameObject::siblingIndex() const {
    if (!_parent) return 0;
    auto& sib = _parent->_children;
    for (size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == this) return static_cast<int>(i);
    return 0;
}

// The index is the final position, counted after the object is taken out: moving A to 2 in A B C D
// leaves B C D, then B C A D.
void GameObject::setSiblingIndex(int index) {
    if (!_parent) return;
    auto& sib = _parent->_children;
    int cur = siblingIndex();
    index = std::clamp(index, 0, static_cast<int>(sib.size()) - 1);
    if (index == cur) return;
    auto self = std::move(sib[static_cast<size_t>(cur)]);
    sib.erase(sib.begin() + cur);
    sib.insert(sib.begin() + index, std::move(self));
}

// The huge index is clamped to the last position.
void GameObject::setAsLastSibling() { setSiblingIndex(1 << 30); }
void GameObject::setAsFirstSibling() { setSiblingIndex(0); }

} // namespace engine
