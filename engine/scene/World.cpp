/*
 * Runs the scene graph, which hangs from two hidden holder objects: one for the current scene, one
 * for objects kept across scene loads. Within a frame, updateComponents() starts and updates
 * components, resumeTasks() continues tasks, and updateLayout() walks both trees to compute
 * rectangles and rebuild the draw list. destroy() only marks and queues; processDestroyed() later
 * runs the hooks and frees the memory. Lists that hooks can change during a pass are therefore
 * swapped out, walked by index or held through Refs.
 */
#include "engine/scene/World.h"

#include "engine/scene/anim/Tweener.h"
#include "engine/scene/layout/LayoutLibrary.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/CanvasGroup.h"
#include "engine/scene/ui/Graphic.h"
#include "engine/scene/ui/LayoutController.h"
#include "engine/scene/ui/Mask.h"
#include "engine/tasks/TaskRunner.h"
#include "engine/time/Time.h"

#include <algorithm>
#include <stdexcept>

namespace engine {

namespace {
World* g_current = nullptr;

// Empty segments are dropped, so "A//B/" gives A and B. The results are views into p and must not
// outlive its text.
std::vector<std::string_view> splitPath(std::string_view p) {
    std::vector<std::string_view> out;
    size_t pos = 0;
    while (pos <= p.size()) {
        size_t s = p.find('/', pos);
        if (s == std::string_view::npos) s = p.size();
        if (s > pos) out.push_back(p.substr(pos, s - pos));
        pos = s + 1;
    }
    return out;
}
} // namespace

World::World(Engine* engine) : _engine(engine) {
    _sceneHolder.reset(new GameObject(*this, ""));
    _persistHolder.reset(new GameObject(*this, ""));
    for (auto* h : {_sceneHolder.get(), _persistHolder.get()}) {
        h->_worldRoot = true;
        h->_activeInHierarchy = true;
    }
    _tweens = std::make_unique<Tweener>();
    _layouts = std::make_unique<LayoutLibrary>(*this);
    // Worlds can nest: the destructor makes the previous one current again.
    _previous = g_current;
    g_current = this;
}

World::~World() {
    _tweens->clear();
    // Hooks run for both trees before either is freed, so they can still reach other objects. The
    // index loop rereads the size because a hook may add a root.
    for (auto* h : {_sceneHolder.get(), _persistHolder.get()})
        for (size_t i = 0; i < h->_children.size(); ++i) tearDown(h->_children[i].get());
    _sceneHolder->_children.clear();
    _persistHolder->_children.clear();
    if (g_current == this) g_current = _previous;
}

World* World::current() { return g_current; }

std::unique_ptr<GameObject> World::makeObject(std::string name) {
    return std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
}

GameObject* World::create(std::string name, GameObject* parent) {
    auto obj = makeObject(std::move(name));
    GameObject* raw = obj.get();
    GameObject* holder = parent ? parent : _sceneHolder.get();
    holder->adopt(std::move(obj), holder->_children.size());
    return raw;
}

void World::adoptRoot(std::unique_ptr<GameObject> obj, GameObject* parent) {
    GameObject* holder = parent ? parent : _sceneHolder.get();
    holder->adopt(std::move(obj), holder->_children.size());
}

const std::vector<std::unique_ptr<GameObject>>& World::sceneRoots() const { return _sceneHolder->_children; }
const std::vector<std::unique_ptr<GameObject>>& World::persistentRoots() const { return _persistHolder->_children; }

void World::dontDestroyOnLoad(GameObject* o) {
    if (!o || o->persistent()) return;
    o->setParent(_persistHolder.get());
}

GameObject* World::findBySegments(const GameObject* holder, const std::vector<std::string_view>& seg) const {
    // Depth first; an object matches when its name is the last segment and
    // its parents carry the earlier ones, nearest first.
    for (auto& c : holder->_children) {
        // Skips the whole subtree, since markDestroy() marks the descendants as well.
        if (c->_destroyPending) continue;
        if (c->_name == seg.back()) {
            const GameObject* o = c.get();
            bool ok = true;
            // For "A/B/C" the match on C is already made; i runs 1, 0 and checks the parent
            // against B, then the grandparent against A. The loop body is skipped for a single
            // segment.
            for (size_t i = seg.size() - 1; i-- > 0;) {
                o = o->parent();
                if (!o || o->_name != seg[i]) {
                    ok = false;
                    break;
                }
            }
            if (ok) return c.get();
        }
        if (auto* f = findBySegments(c.get(), seg)) return f;
    }
    return nullptr;
}

GameObject* World::find(std::string_view path) const {
    if (path.empty()) return nullptr;
    if (path.front() == '/') {
        auto seg = splitPath(path.substr(1));
        if (seg.empty()) return nullptr;
        // Several roots may share a name, so a root whose subtree lacks the rest of the path does
        // not end the search.
        for (auto* h : {_sceneHolder.get(), _persistHolder.get()})
            for (auto& r : h->_children) {
                if (r->_destroyPending || r->_name != seg[0]) continue;
                if (seg.size() == 1) return r.get();
                std::string rest;
                for (size_t i = 1; i < seg.size(); ++i) {
                    if (i > 1) rest += '/';
                    rest += seg[i];
                }
                if (auto* f = r->find(rest)) return f;
            }
        return nullptr;
    }
    auto seg = splitPath(path);
    if (seg.empty()) return nullptr;
    if (auto* f = findBySegments(_sceneHolder.get(), seg)) return f;
    return findBySegments(_persistHolder.get(), seg);
}

GameObject& World::require(std::string_view path) const {
    if (auto* o = find(path)) return *o;
    throw std::out_of_range("no scene object at '" + std::string(path) + "'");
}

// --- destruction ---

void World::markDestroy(GameObject* o) {
    if (o->_destroyPending) return;
    // Must be read before the children are marked. In the recursion the parent is already pending,
    // so only the top of a subtree is queued, and tearing that down covers the rest.
    bool top = !o->_parent || !o->_parent->_destroyPending;
    o->_destroyPending = true;
    for (auto& c : o->_children) markDestroy(c.get());
    if (top) _pendingObjects.push_back(o);
}

void World::destroy(GameObject* o, double delay) {
    if (!o || o->_worldRoot) return;
    if (delay > 0) {
        // Stored as an absolute time and not marked yet: until it falls due, the object keeps
        // updating and can be found. The Ref covers an object destroyed earlier by other means.
        _delayed.push_back({o, Time::time + delay});
        return;
    }
    markDestroy(o);
}

void World::destroy(Component* c) {
    if (!c || c->_destroyPending) return;
    c->_destroyPending = true;
    c->_object->refreshRoles();
    _pendingComponents.push_back(c);
}

// Disables every component of the object before destroying the first, then goes on to the
// children. Each flag is changed before its hook runs, so a hook that leads back here does not get
// called twice. This frees nothing; the caller does.
void World::tearDown(GameObject* o) {
    o->_destroyPending = true;
    if (o->_tasks) o->_tasks->stopAll();
    for (size_t i = 0; i < o->_components.size(); ++i) {
        Component* c = o->_components[i].get();
        if (c->_live) {
            c->_live = false;
            c->onDisable();
        }
    }
    for (size_t i = 0; i < o->_components.size(); ++i) {
        Component* c = o->_components[i].get();
        if (!c->_destroyed) {
            c->_destroyed = true;
            // A component that never awoke gets no onDestroy().
            if (c->_awoken) c->onDestroy();
        }
    }
    o->_activeInHierarchy = false;
    for (size_t i = 0; i < o->_children.size(); ++i) tearDown(o->_children[i].get());
}

void World::processDestroyed() {
    // onDestroy hooks may destroy more: repeat until nothing is left.
    if (_pendingComponents.empty() && _pendingObjects.empty()) return;
    // The draw list points at objects; it is rebuilt by the next layout pass.
    _drawList.clear();
    std::vector<Ref<Component>> comps;
    std::vector<Ref<GameObject>> objs;
    while (!_pendingComponents.empty() || !_pendingObjects.empty()) {
        // Swapping leaves the member lists empty, so hooks can queue more without disturbing the
        // loops below; the outer loop picks those up in its next round.
        comps.swap(_pendingComponents);
        objs.swap(_pendingObjects);
        for (auto& r : comps) {
            Component* c = r.get();
            if (!c) continue;
            GameObject* o = c->_object;
            if (c->_live) {
                c->_live = false;
                c->onDisable();
            }
            if (!c->_destroyed) {
                c->_destroyed = true;
                if (c->_awoken) c->onDestroy();
            }
            // Frees the component, so c must not be used after this; o was fetched earlier for
            // that reason.
            std::erase_if(o->_components, [c](auto& p) { return p.get() == c; });
            o->refreshRoles();
        }
        for (auto& r : objs) {
            GameObject* o = r.get();
            // Null when an earlier entry has already freed it. If a child is queued before its
            // parent, the child is released first and the parent then goes without it.
            if (!o) continue;
            tearDown(o);
            if (o->_parent) o->release();  // frees the subtree
        }
        comps.clear();
        objs.clear();
    }
}

// --- scenes and templates ---

std::vector<GameObject*> World::loadScene(std::string_view name) {
    // The old roots are only marked, so old and new objects share the holder until
    // processDestroyed() runs. find() skips the marked ones.
    unloadScene();
    return _layouts->build(name, nullptr);
}

void World::unloadScene() {
    for (auto& r : _sceneHolder->_children) markDestroy(r.get());
}

std::vector<GameObject*> World::loadLayout(std::string_view name, GameObject* parent) {
    return _layouts->build(name, parent);
}

void World::loadTemplates(std::string_view name) { _layouts->loadFile(name); }
const Template& World::getTemplate(std::string_view name) const { return _layouts->getTemplate(name); }
bool World::hasTemplate(std::string_view name) const { return _layouts->hasTemplate(name); }
GameObject* World::instantiate(const Template& tpl, GameObject* parent) { return _layouts->instantiate(tpl, parent); }
GameObject* World::instantiate(std::string_view name, GameObject* parent) {
    return _layouts->instantiate(_layouts->getTemplate(name), parent);
}
LayoutLibrary& World::layouts() { return *_layouts; }

// --- frame steps ---

void World::setScreen(Vec2 px, Rect safe) {
    _screen = px;
    _safeArea = safe;
}

namespace {
// Lists a parent's components before those of its children, which gives the update order.
void collectLive(GameObject* o, std::vector<Component*>& out) {
    if (!o->activeInHierarchy() || o->destroyed()) return;
    for (auto& c : o->components())
        if (c->isActiveAndEnabled()) out.push_back(c.get());
    for (size_t i = 0; i < o->childCount(); ++i) collectLive(o->child(i), out);
}
} // namespace

void World::updateComponents() {
    _updateList.clear();
    collectLive(_sceneHolder.get(), _updateList);
    collectLive(_persistHolder.get(), _updateList);
    // Every start() in the list runs before the first update(). Both loops test again because an
    // earlier hook may have disabled or deactivated a later component. Components added meanwhile
    // are not in the list and wait for the next call.
    for (Component* c : _updateList)
        if (!c->_started && c->isActiveAndEnabled()) {
            c->_started = true;
            c->start();
        }
    for (Component* c : _updateList)
        if (c->_started && c->isActiveAndEnabled()) c->update();
    _tweens->update(Time::deltaTime, Time::unscaledDeltaTime);
    for (size_t i = 0; i < _delayed.size();) {
        if (Time::time >= _delayed[i].at) {
            if (auto* o = _delayed[i].object.get()) markDestroy(o);
            // The next entry slides into position i, so i is not advanced.
            _delayed.erase(_delayed.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

void World::resumeTasks() {
    size_t n = _taskObjects.size();  // runners made during the pass start next frame
    size_t live = 0;
    for (size_t i = 0; i < n; ++i) {
        GameObject* o = _taskObjects[i].get();
        // An inactive object keeps its entry, so its tasks can continue once it is active again.
        if (o && !o->destroyed() && o->activeInHierarchy()) o->_tasks->resumeAll();
        // Runners may be made (appended) while tasks run; re-read the entry.
        if (_taskObjects[i]) _taskObjects[live++] = _taskObjects[i];
    }
    // Keep the entries appended during the pass, drop the dead ones.
    for (size_t i = n; i < _taskObjects.size(); ++i) _taskObjects[live++] = _taskObjects[i];
    // With entries X, dead, Y and one appended during the pass, live reaches 2 after the first
    // loop; the appended entry moves from index 3 to 2 and the list shrinks to 3.
    _taskObjects.resize(live);
}

void World::updateLayout() {
    _drawList.clear();
    Rect screen{0, 0, _screen.x, _screen.y};
    DrawList::State st;
    st.batch = -1;  // nothing draws outside a canvas
    for (auto* h : {_sceneHolder.get(), _persistHolder.get()})
        for (size_t i = 0; i < h->_children.size(); ++i) layoutNode(h->_children[i].get(), screen, Affine{}, st);
    _drawList.finish();
}

// st is passed by value: changes to batch, alpha, clip and input flags reach this object's subtree
// but not its siblings. An inactive or pending object cuts off its whole subtree.
void World::layoutNode(GameObject* o, const Rect& parentRect, const Affine& parentWorld, DrawList::State st) {
    if (!o->_activeSelf || o->_destroyPending) return;
    const auto& roles = o->_roles;
    Canvas* canvas = roles.canvas && roles.canvas->enabled() ? roles.canvas : nullptr;
    bool isRoot = o->_parent && o->_parent->_worldRoot;
    if (canvas && isRoot) {
        // A root canvas takes its rectangle from the screen, so neither beforeLayout() nor
        // update() runs for it.
        canvas->driveRoot(o->_rect, _screen);
    } else {
        for (int i = 0; i < roles.controllerCount; ++i)
            if (roles.controllers[i]->controllerEnabled()) roles.controllers[i]->beforeLayout(*o, parentRect);
        o->_rect.update(parentRect, parentWorld);
    }
    if (canvas && (isRoot || canvas->overrideSorting())) st.batch = _drawList.beginBatch(canvas->sortingOrder());
    if (auto* g = roles.group; g && g->enabled()) {
        if (g->ignoreParentGroups()) {
            st.alpha = 1;
            st.raycast = st.interactable = true;
        }
        // Nested groups multiply: 0.5 inside 0.5 gives 0.25, unless the inner one ignores its
        // parents and restarts from 1.
        st.alpha *= g->alpha();
        st.raycast = st.raycast && g->blocksRaycasts();
        st.interactable = st.interactable && g->interactable();
    }
    // Added before the mask below changes st.clip, so a mask does not clip its own graphic, only
    // its descendants. Children are added after their parent.
    if (roles.graphic && roles.graphic->enabled() && st.batch >= 0)
        _drawList.add(st.batch, DrawEntry{o, roles.graphic, st.alpha, st.clip, st.raycast, st.interactable});
    if (roles.mask && roles.mask->enabled()) {
        Rect r = o->_rect.worldBounds();
        // Nested masks narrow the area: the new clip is the overlap with the inherited one.
        if (st.clip >= 0) r = Rect::intersect(r, _drawList.clip(st.clip));
        st.clip = _drawList.addClip(r);
    }
    // Runs once this object's rectangle is known and before the children are visited, so what it
    // writes to their transforms is used in this same pass.
    for (int i = 0; i < roles.controllerCount; ++i)
        if (roles.controllers[i]->controllerEnabled()) roles.controllers[i]->layoutChildren(*o);
    const Rect& r = o->_rect.rect();
    const Affine& w = o->_rect.worldMatrix();
    for (size_t i = 0; i < o->_children.size(); ++i) layoutNode(o->_children[i].get(), r, w, st);
}

// The two holders are not counted; objects marked for destruction are, until they are freed.
size_t World::objectCount() const {
    size_t n = 0;
    auto count = [&](auto& self, const GameObject* o) -> void {
        for (auto& c : o->children()) {
            ++n;
            self(self, c.get());
        }
    };
    count(count, _sceneHolder.get());
    count(count, _persistHolder.get());
    return n;
}

} // namespace engine
