#pragma once
// TutorialArrowMgr — pulsing arrows that point at screen objects during a
// tutorial step (a component of "Tutorial/ArrowMgr"). An arrow is a child of
// the object it points at, placed outside the middle of one of its edges:
//
//   direction  sprite  pivot       edge
//   "left"     0       (0, 0.5)    right  (corners 2, 3)
//   "right"    1       (1, 0.5)    left   (corners 0, 1)
//   "up"       2       (0.5, 0)    bottom (corners 0, 3)
//   "down"     3       (0.5, 1)    top    (corners 1, 2)
//
// Corners: 0 bottom-left, 1 top-left, 2 top-right, 3 bottom-right; pivots are
// fractions of the arrow's rectangle from its top-left corner. An arrow grows
// from nothing in FADE_TIME, then pulses between 1 and 1.1 every PULSE_TIME,
// and shrinks away in FADE_TIME when cleared.

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Math.h"
#include "engine/scene/Ref.h"

namespace engine {
class GameObject;
class Task;
}

class TutorialArrowMgr : public engine::Component {
public:
    static constexpr float FADE_TIME = 0.5f;
    static constexpr float PULSE_TIME = 1.0f;

    struct DirectionInfo {
        int spriteIdx;
        engine::Vec2 pivot;
        std::pair<int, int> pos;
    };

    // Arrow pictures by sprite index (set in the scene).
    std::vector<std::string> Sprites;

    TutorialArrowMgr();
    // An arrow on `parent`; nullptr for an unknown direction.
    engine::GameObject* Create(const std::string& direction, engine::GameObject& parent);
    // Fades every arrow out (each goes once it has shrunk away).
    void Clear();

    // The arrows now shown (tests).
    std::vector<engine::GameObject*> Arrows() const;
    const std::map<std::string, DirectionInfo>& Directions() const { return _diectionMap; }

    const char* typeName() const override { return "TutorialArrowMgr"; }

private:
    engine::Task Fade(engine::Ref<engine::GameObject> arrow, bool in);
    engine::Task Pulse(engine::Ref<engine::GameObject> arrow);

    std::map<std::string, DirectionInfo> _diectionMap;
    std::vector<engine::Ref<engine::GameObject>> _arrows;
};
