#pragma once
// Everything of engine/gfx in one include.
#include "engine/gfx/Fonts.h"
#include "engine/gfx/Svg.h"
