/*
 * Gathers a frame's drawable entries in batches, then flattens them into one back-to-front list.
 * The order of calls is clear(), then beginBatch(), addClip() and add(), then finish(); hit() sees
 * only entries that finish() has flattened. _used counts the live batches, so those beyond it stay
 * allocated for later frames.
 */
#include "engine/scene/DrawList.h"

#include "engine/scene/GameObject.h"
#include "engine/scene/ui/Graphic.h"


namespace engine {

void DrawList::clear() {
    for (size_t i = 0; i < _used; ++i) _batches[i].items.clear();
    _used = 0;
    _entries.clear();
    _clips.clear();
}

int DrawList::beginBatch(int sortingOrder) {
    if (_used == _batches.size()) _batches.emplace_back();
    Batch& b = _batches[_used];
    b.order = sortingOrder;
    b.seq = static_cast<int>(_used);
    b.items.clear();
    return static_cast<int>(_used++);
}

int DrawList::addClip(const Rect& r) {
    _clips.push_back(r);
    return static_cast<int>(_clips.size() - 1);
}

void DrawList::finish() {
    _orderIdx.clear();
    for (size_t i = 0; i < _used; ++i) _orderIdx.push_back(static_cast<int>(i));
    // A stable insertion sort: few batches, and (unlike std::stable_sort)
    // no temporary buffer to allocate every frame.
    for (size_t i = 1; i < _orderIdx.size(); ++i) {
        int v = _orderIdx[i];
        size_t j = i;
        // Strictly greater keeps equal orders in the sequence they were begun: orders 5, 0, 5 give
        // indices 1, 0, 2.
        while (j > 0 && _batches[static_cast<size_t>(_orderIdx[j - 1])].order > _batches[static_cast<size_t>(v)].order) {
            _orderIdx[j] = _orderIdx[j - 1];
            --j;
        }
        _orderIdx[j] = v;
    }
    _entries.clear();
    for (int i : _orderIdx) {
        const auto& items = _batches[static_cast<size_t>(i)].items;
        _entries.insert(_entries.end(), items.begin(), items.end());
    }
}

const DrawEntry* DrawList::hit(Vec2 p) const {
    for (auto it = _entries.rbegin(); it != _entries.rend(); ++it) {
        const DrawEntry& e = *it;
        if (!e.raycast || !e.graphic->raycastTarget() || !e.graphic->enabled()) continue;
        // The clip test uses the window point; only the graphic's own test needs it in the
        // object's local space.
        if (e.clip >= 0 && !_clips[static_cast<size_t>(e.clip)].contains(p)) continue;
        if (e.object->destroyed()) continue;
        Vec2 local = e.object->rect().worldToLocal(p);
        if (e.graphic->hitTest(local)) return &e;
    }
    return nullptr;
}

} // namespace engine
