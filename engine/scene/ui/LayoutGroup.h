#pragma once
// Layout groups place their active children (those without
// LayoutElement.ignoreLayout) every layout pass, overriding the children's
// anchors (set to the group's top-left corner) and positions, and, where the
// group controls them, their sizes.
//
// HorizontalLayoutGroup / VerticalLayoutGroup stack the children along one
// axis with padding and spacing; the block of children is placed in the
// group by childAlignment. controlChildWidth/Height make the children as
// wide/tall as the group's inner area on the cross axis, or share the inner
// length equally on the main axis when forceExpand is also set; otherwise
// children keep their own (or their LayoutElement's preferred) sizes.
//
// With fitWidth/fitHeight a group resizes itself to its content plus
// padding (the content size fitter of other toolkits); a nested group that
// fits reports that size as its preferred size to the group above.

#include "engine/scene/Component.h"
#include "engine/scene/ui/Alignment.h"
#include "engine/scene/ui/LayoutController.h"

#include <vector>

namespace engine {

class GameObject;

class LayoutGroup : public Component, public LayoutController {
public:
    struct Padding {
        float left = 0, top = 0, right = 0, bottom = 0;
    };
    Padding padding;
    Alignment childAlignment{HAlign::Left, VAlign::Top};
    bool fitWidth = false, fitHeight = false;

    bool controllerEnabled() const override { return enabled(); }
    void beforeLayout(GameObject& self, const Rect& parentRect) override;

    // The size the content needs, padding included (canvas units).
    virtual Vec2 contentSize(const GameObject& self) const = 0;
    // A child's size for the layout: its LayoutElement's preferred size, a
    // fitting group's content size, or its own size.
    static Vec2 preferredSizeOf(const GameObject& child);
    // The children that take part, in order.
    static void layoutChildrenOf(const GameObject& self, std::vector<GameObject*>& out);

protected:
    // Puts a child's rectangle at (x, y)-(x+w, y+h) of the group's rectangle
    // (measured from its top-left corner).
    static void place(GameObject& child, float x, float y, float w, float h);
    mutable std::vector<GameObject*> _items;
};

class StackLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    bool controlChildWidth = false, controlChildHeight = false;
    bool forceExpandWidth = false, forceExpandHeight = false;

    Vec2 contentSize(const GameObject& self) const override;
    void layoutChildren(GameObject& self) override;

protected:
    explicit StackLayoutGroup(bool horizontal) : _horizontal(horizontal) {}

private:
    bool _horizontal;
};

class HorizontalLayoutGroup : public StackLayoutGroup {
public:
    HorizontalLayoutGroup() : StackLayoutGroup(true) {}
    const char* typeName() const override { return "HorizontalLayout"; }
};

class VerticalLayoutGroup : public StackLayoutGroup {
public:
    VerticalLayoutGroup() : StackLayoutGroup(false) {}
    const char* typeName() const override { return "VerticalLayout"; }
};

} // namespace engine
