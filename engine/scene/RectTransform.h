#pragma once
// Where a scene object sits inside its parent's rectangle.
//
// Coordinates grow right and down. Anchors are fractions of the parent's
// rectangle ((0,0) its top-left corner, (1,1) its bottom-right). The object's
// size is the anchors' span of the parent plus sizeDelta; its pivot (a
// fraction of its own rectangle) sits at the anchors' reference point plus
// anchoredPosition. Scale and rotation (degrees, clockwise) turn around the
// pivot. The world space is the window, in pixels.
//
// The computed values (rect(), worldMatrix()) are refreshed by the layout pass
// once per frame (World::updateLayout); read them after it. The pass computes
// them again only when one of their inputs (the fields above, the parent's
// computed rectangle and world matrix) differs from the last computation,
// bit for bit, so writing the fields directly is always seen.

#include "engine/scene/Math.h"

namespace engine {

class GameObject;

class RectTransform {
public:
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};
    Vec2 scale{1, 1};
    float rotation = 0;  // degrees, clockwise

    // Stretch over the parent with insets (left, top, right, bottom).
    void setInsets(float left, float top, float right, float bottom);
    // Fixed size at anchor point `anchor` (both anchors there).
    void setAnchor(Vec2 anchor) { anchorMin = anchorMax = anchor; }
    // The edges' offsets from the anchors, as the inspector of a stretched
    // rectangle shows them: offsetMin = (left, top), offsetMax = (-right, -bottom).
    Vec2 offsetMin() const { return anchoredPosition - sizeDelta * pivot; }
    Vec2 offsetMax() const { return anchoredPosition + sizeDelta * (Vec2{1, 1} - pivot); }

    // --- computed by the layout pass ---
    // The object's own rectangle in its local space (the pivot is the origin).
    const Rect& rect() const { return _rect; }
    Vec2 size() const { return _rect.size(); }
    // Local → parent and local → world (window pixels).
    const Affine& localMatrix() const { return _local; }
    const Affine& worldMatrix() const { return _world; }
    // The pivot in world space.
    Vec2 worldPosition() const { return {_world.tx, _world.ty}; }
    // Moves the object so that its pivot lands on a world point (through the
    // parent's last computed transform).
    void setWorldPosition(Vec2 world);
    // A world point in this object's local space, and back.
    Vec2 worldToLocal(Vec2 world) const { return _world.inverse().apply(world); }
    Vec2 localToWorld(Vec2 local) const { return _world.apply(local); }
    // Corners in world space (top-left, top-right, bottom-right, bottom-left).
    void worldCorners(Vec2 out[4]) const;
    // The axis-aligned bounds of the rectangle in world space.
    Rect worldBounds() const;
    bool containsWorldPoint(Vec2 world) const { return _rect.contains(worldToLocal(world)); }

    // Computes rect and matrices from the parent's rectangle (in the parent's
    // local space) and the parent's world matrix.
    void compute(const Rect& parentRect, const Affine& parentWorld);
    // compute(), unless every input is bit for bit what the last compute()
    // was given: then the computed values stay. Returns whether it computed.
    bool update(const Rect& parentRect, const Affine& parentWorld);
    // Sets the computed values directly (root canvases).
    void setComputed(const Rect& rect, const Affine& local, const Affine& world);

private:
    friend class GameObject;
    // The object's own inputs, as the last compute() saw them.
    struct Inputs {
        Vec2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta, scale;
        float rotation;
    };
    Inputs inputs() const { return {anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta, scale, rotation}; }

    GameObject* _object = nullptr;
    bool _computed = false;  // _inputs, _parentRect and _parentWorld hold a compute()'s inputs
    Inputs _inputs{};
    Rect _rect{-50, -50, 100, 100};
    Affine _local, _world;
    Affine _parentWorld;
    Rect _parentRect;
};

} // namespace engine
