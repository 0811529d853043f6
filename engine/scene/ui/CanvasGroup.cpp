/*
 * Works out the group settings in force on an object by walking from it up to the root,
 * multiplying alphas and and-ing flags.
 */
#include "engine/scene/ui/CanvasGroup.h"

#include "engine/scene/GameObject.h"

namespace engine {

namespace {
// Starts at the object itself. A disabled group is skipped, its ignoreParentGroups included; an
// enabled one that ignores its parents still counts before the walk stops.
template <class F>
void walkGroups(const GameObject& o, F&& f) {
    for (const GameObject* p = &o; p; p = p->parent())
        if (auto* g = p->getComponent<CanvasGroup>(); g && g->enabled()) {
            f(*g);
            if (g->ignoreParentGroups()) return;
        }
}
} // namespace

// Groups of 0.5 and 0.5 give 0.25.
float inheritedAlpha(const GameObject& o) {
    float a = 1;
    walkGroups(o, [&](const CanvasGroup& g) { a *= g.alpha(); });
    return a;
}
bool inheritedInteractable(const GameObject& o) {
    bool on = true;
    walkGroups(o, [&](const CanvasGroup& g) { on = on && g.interactable(); });
    return on;
}
bool inheritedBlocksRaycasts(const GameObject& o) {
    bool on = true;
    walkGroups(o, [&](const CanvasGroup& g) { on = on && g.blocksRaycasts(); });
    return on;
}

float CanvasGroup::effectiveAlpha() const { return inheritedAlpha(gameObject()); }
bool CanvasGroup::effectiveInteractable() const { return inheritedInteractable(gameObject()); }
bool CanvasGroup::effectiveBlocksRaycasts() const { return inheritedBlocksRaycasts(gameObject()); }

} // namespace engine
