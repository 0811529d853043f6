#pragma once
// The colour a region's board and wheel wear: its theme colour, deepened
// where needed so that the white letters on the tiles, the wheel's bubbles
// and the guess pill stay legible (4.5:1 or better on the lightest part of
// the tinted art).

#include <string>

#include "engine/scene/Math.h"
#include "engine/scene/ui/Contrast.h"

inline engine::Color ReadableTheme(const std::string& colorTheme) {
    auto c = engine::Color::parse("#" + colorTheme);
    if (!c) return engine::Color::white();
    return engine::deepenFor(*c, engine::Color::white(), 4.6f, 0.96f);
}
