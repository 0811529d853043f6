#pragma once
// What the layout pass found visible, in drawing order: one entry per active
// graphic with the alpha, clip rectangle and input flags it inherits from its
// canvas groups and masks. Rendering walks it forwards; hit-testing walks it
// backwards, so the topmost graphic answers first. Its storage is kept from
// frame to frame, so an unchanged screen costs no allocation.

#include "engine/scene/Math.h"

#include <vector>

namespace engine {

class GameObject;
class Graphic;

struct DrawEntry {
    GameObject* object = nullptr;
    Graphic* graphic = nullptr;
    float alpha = 1;          // product of the canvas groups above
    int clip = -1;            // index into clips(), -1 for none
    bool raycast = true;      // no canvas group above blocks raycasts
    bool interactable = true; // no canvas group above is non-interactable
};

class DrawList {
public:
    struct State {
        float alpha = 1;
        int clip = -1;
        bool raycast = true;
        bool interactable = true;
        int batch = 0;
    };

    void clear();
    // A new batch (a canvas with its own sorting order); returns its index.
    int beginBatch(int sortingOrder);
    void add(int batch, const DrawEntry& e) { _batches[static_cast<size_t>(batch)].items.push_back(e); }
    int addClip(const Rect& pixelRect);
    // Orders the batches (by sorting order, then as found) into entries().
    void finish();

    const std::vector<DrawEntry>& entries() const { return _entries; }
    const Rect& clip(int i) const { return _clips[static_cast<size_t>(i)]; }

    // The topmost entry that takes a pointer at this window point: a raycast
    // target inside its clip rectangle whose graphic contains the point.
    // nullptr when none does.
    const DrawEntry* hit(Vec2 windowPoint) const;

private:
    struct Batch {
        int order = 0;
        int seq = 0;
        std::vector<DrawEntry> items;
    };
    std::vector<Batch> _batches;
    std::vector<int> _orderIdx;
    size_t _used = 0;
    std::vector<DrawEntry> _entries;
    std::vector<Rect> _clips;
};

} // namespace engine
