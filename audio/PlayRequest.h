#pragma once
// One music track to play.

#include "audio/Res.h"

#include <vector>

namespace Pellix::Audio {

struct PlayRequest {
    Res res;
    float volume = -12;   // dB
    float fadeIn = 1;     // seconds
    float fadeOut = 1;    // seconds
    bool playNow = false; // false: wait for the current track to begin its fade-out
};

using RequestList = std::vector<PlayRequest>;

} // namespace Pellix::Audio
