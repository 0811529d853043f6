/*
 * Converts window pixels to layout units and finds objects by their own name together with their
 * parent's. The scale is computed from the root canvas's reference resolution and the screen size,
 * not read from a layout result, which is what lets placement under a root canvas work early.
 * FindShown chooses from the list that FindAll gathers.
 */
#include "ui/ScreenSpace.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/World.h"
#include "engine/scene/ui/Canvas.h"
#include "engine/scene/ui/CanvasGroup.h"

namespace ScreenSpace {

namespace {

// The root canvas above (or on) `o`, and the object that holds it.
engine::Canvas* rootCanvas(const engine::GameObject& o, const engine::GameObject** holder) {
    engine::Canvas* found = nullptr;
    for (const engine::GameObject* p = &o; p; p = p->parent())
        if (auto* c = p->getComponent<engine::Canvas>()) {
            // The walk goes on after a hit, so a canvas further up replaces a nested one and the
            // outermost wins; holder is updated in step with it.
            found = c;
            if (holder) *holder = p;
        }
    return found;
}

void collect(const engine::GameObject* o, std::string_view parentName, std::string_view name,
             std::vector<engine::GameObject*>& out) {
    for (auto& ch : o->children()) {
        if (ch->destroyed()) continue;
        // A match does not end the descent, so matches nested below it are found too. A destroyed
        // child is skipped with its whole subtree.
        if (ch->name() == name && o->name() == parentName) out.push_back(ch.get());
        collect(ch.get(), parentName, name, out);
    }
}

} // namespace

float ScaleFor(const engine::GameObject& o) {
    const engine::GameObject* holder = nullptr;
    engine::Canvas* c = rootCanvas(o, &holder);
    if (!c) return 1;
    return engine::Canvas::scaleFor(c->referenceResolution(), o.world().screenSize());
}

void PlaceAtWindowPoint(engine::GameObject& o, engine::Vec2 p) {
    auto& rt = o.rect();
    rt.anchorMin = rt.anchorMax = {0, 0};
    engine::GameObject* parent = o.parent();
    if (!parent) {
        rt.anchoredPosition = p;
        return;
    }
    // Under a root canvas at scale 2, the window point (300, 100) becomes (150, 50).
    bool parentIsRootCanvas = parent->getComponent<engine::Canvas>() && !parent->parent();
    if (parentIsRootCanvas) {
        // A root canvas spans the window from its top-left corner at its scale.
        rt.anchoredPosition = p / ScaleFor(*parent);
        return;
    }
    const auto& prt = parent->rect();
    // Any other parent has its own transform, so the point is taken into its local space and then
    // measured from the rect's minimum corner, where the anchors sit: local x -30 in a rect that
    // starts at -50 gives 20.
    rt.anchoredPosition = prt.worldToLocal(p) - prt.rect().min();
}

void FindAll(const engine::World& world, std::string_view parentName, std::string_view name,
             std::vector<engine::GameObject*>& out) {
    for (auto* roots : {&world.sceneRoots(), &world.persistentRoots()})
        for (auto& r : *roots) {
            if (r->destroyed()) continue;
            // Only children are compared with the names, so a root object is never a result
            // itself.
            collect(r.get(), parentName, name, out);
        }
}

engine::GameObject* FindShown(const engine::World& world, std::string_view parentName, std::string_view name) {
    std::vector<engine::GameObject*> all;
    FindAll(world, parentName, name, all);
    for (auto* o : all)
        if (o->activeInHierarchy() && engine::inheritedAlpha(*o) > 0.01f) return o;
    // With none shown, the first match is returned although it is inactive or faded, so callers
    // must not take a non-null result as visible.
    return all.empty() ? nullptr : all.front();
}

} // namespace ScreenSpace
