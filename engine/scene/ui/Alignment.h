#pragma once
// Nine-way alignment, for texts and for the children of layout groups.

#include <string_view>

namespace engine {

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct Alignment {
    HAlign h = HAlign::Center;
    VAlign v = VAlign::Middle;
    bool operator==(const Alignment&) const = default;
    // 0, 0.5 or 1 along each axis.
    float fx() const { return h == HAlign::Left ? 0.f : (h == HAlign::Center ? 0.5f : 1.f); }
    float fy() const { return v == VAlign::Top ? 0.f : (v == VAlign::Middle ? 0.5f : 1.f); }

    // "center", "left", "right", "top", "bottom", "topLeft", "topCenter",
    // "topRight", "middleLeft", "middleCenter", "middleRight", "bottomLeft",
    // "bottomCenter", "bottomRight"; false for anything else.
    static bool parse(std::string_view s, Alignment& out);
};

} // namespace engine
