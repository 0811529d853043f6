/*
 * Turns an alignment's name into its horizontal and vertical parts by searching a fixed table.
 */
#include "engine/scene/ui/Alignment.h"

namespace engine {

// Matching is exact, case included, and `a` is left untouched when nothing matches, so a caller's
// default survives. One-word names centre the other axis: "top" gives Center and Top, the same as
// "topCenter".
bool Alignment::parse(std::string_view s, Alignment& a) {
    struct Named {
        const char* name;
        HAlign h;
        VAlign v;
    };
    static const Named table[] = {
        {"center", HAlign::Center, VAlign::Middle},   {"middleCenter", HAlign::Center, VAlign::Middle},
        {"left", HAlign::Left, VAlign::Middle},       {"middleLeft", HAlign::Left, VAlign::Middle},
        {"right", HAlign::Right, VAlign::Middle},     {"middleRight", HAlign::Right, VAlign::Middle},
        {"top", HAlign::Center, VAlign::Top},         {"topCenter", HAlign::Center, VAlign::Top},
        {"bottom", HAlign::Center, VAlign::Bottom},   {"bottomCenter", HAlign::Center, VAlign::Bottom},
        {"topLeft", HAlign::Left, VAlign::Top},       {"topRight", HAlign::Right, VAlign::Top},
        {"bottomLeft", HAlign::Left, VAlign::Bottom}, {"bottomRight", HAlign::Right, VAlign::Bottom},
    };
    for (auto& n : table)
        if (s == n.name) {
            a = {n.h, n.v};
            return true;
        }
    return false;
}

} // namespace engine
