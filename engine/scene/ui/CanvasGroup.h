#pragma once
// Fades a subtree and controls whether it takes input. Alpha multiplies down
// the hierarchy; interactable and blocksRaycasts are and-ed down it (unless
// ignoreParentGroups). A subtree that does not block raycasts lets the
// pointer through to what lies below; a non-interactable one still catches
// the pointer but its buttons do not respond.

#include "engine/scene/Component.h"

namespace engine {

class CanvasGroup : public Component {
public:
    float alpha() const { return _alpha; }
    void setAlpha(float a) { _alpha = a; }
    bool interactable() const { return _interactable; }
    void setInteractable(bool on) { _interactable = on; }
    bool blocksRaycasts() const { return _blocksRaycasts; }
    void setBlocksRaycasts(bool on) { _blocksRaycasts = on; }
    bool ignoreParentGroups() const { return _ignoreParent; }
    void setIgnoreParentGroups(bool on) { _ignoreParent = on; }

    // The values in force on this object, with the groups above it.
    float effectiveAlpha() const;
    bool effectiveInteractable() const;
    bool effectiveBlocksRaycasts() const;

    const char* typeName() const override { return "CanvasGroup"; }

private:
    float _alpha = 1;
    bool _interactable = true;
    bool _blocksRaycasts = true;
    bool _ignoreParent = false;
};

// The groups' verdict for any object (true/1 without groups above).
float inheritedAlpha(const GameObject& o);
bool inheritedInteractable(const GameObject& o);
bool inheritedBlocksRaycasts(const GameObject& o);

} // namespace engine
