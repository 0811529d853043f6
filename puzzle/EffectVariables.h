#pragma once
// EffectVariables — on a part of a power-up effect: the part is scaled by a
// random factor per axis each time the effect plays, so no two sparkles look
// the same. A range's value is uniform between min and max and is negated
// with probability flip.

#include "engine/scene/Component.h"

class EffectVariables : public engine::Component {
public:
    struct Range {
        float min = 1, max = 1;
        float flip = 0;
    };
    struct Scale {
        Range x, y;
    };
    Scale scale;

    const char* typeName() const override { return "EffectVariables"; }
};
