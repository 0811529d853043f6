#pragma once
// The description of an animator: its parameters and, per layer, states made
// of tween tracks and the transitions between them. Shared by every Animator
// that uses it (every tile of a board shares one). Written as JSON in layouts;
// the format is in engine/scene/LAYOUTS.md.

#include "engine/scene/anim/Easing.h"

#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AnimatorController {
public:
    enum class ParamType { Bool, Int, Float, Trigger };
    struct Param {
        std::string name;
        ParamType type = ParamType::Bool;
        float defaultValue = 0;
    };
    // What a track animates on its target object.
    enum class Property {
        Position,  // anchoredPosition (x, y)
        Scale,     // (x, y); a single number sets both
        Rotation,  // degrees
        Size,      // sizeDelta (x, y)
        Alpha,     // the target's CanvasGroup alpha, else its graphic's alpha
        Color,     // the graphic's colour (r, g, b, a)
        Active,    // the object's active flag (steps, no easing)
        Fill,      // an Image's fill amount
    };
    static int dimensions(Property p);

    struct Key {
        float time = 0;
        float value[4] = {0, 0, 0, 0};
        Ease ease = Ease::Linear;  // the curve from the previous key to this one
    };
    struct Track {
        std::string target;  // path below the animator's object; empty for itself
        Property property = Property::Position;
        // From the current value at state entry to the first key, when the
        // first key has no value of its own.
        bool fromCurrent = false;
        std::vector<Key> keys;
    };
    struct Marker {
        std::string name;
        float time = 0;
    };
    struct State {
        std::string name;
        std::vector<Track> tracks;
        std::vector<Marker> markers;
        float duration = 0;  // the last key's time unless given
        bool loop = false;
        float speed = 1;
    };
    struct Condition {
        enum class Op { True, False, Eq, Ne, Gt, Lt, Ge, Le };
        int param = -1;
        Op op = Op::True;
        float value = 0;
    };
    struct Transition {
        int from = -1;  // state index; -1: from any state
        int to = 0;
        std::vector<Condition> conditions;
        bool atEnd = false;  // only once the current state has finished
        bool consumesTrigger = false;
    };
    struct Layer {
        std::string name;
        std::vector<State> states;
        std::vector<Transition> transitions;
        int start = 0;
        int stateIndex(std::string_view name) const;
    };

    std::string name;
    std::vector<Param> params;
    std::vector<Layer> layers;

    int paramIndex(std::string_view name) const;

    // Parses the JSON form. Throws std::runtime_error with a message that
    // names the part at fault ("state 'Pop': track 1: unknown property ...").
    static std::shared_ptr<const AnimatorController> parse(const nlohmann::ordered_json& j, std::string name);
};

} // namespace engine
